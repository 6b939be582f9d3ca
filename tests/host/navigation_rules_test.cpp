/*
 * Runs one table of page requests through navigation_verdict, which answers Allow for a load in
 * the window, OpenOutside for one handed on and Refuse for one dropped. An application page loads
 * in the current window but not in a new one. Web addresses go outside, and only when a link was
 * followed. The other schemes in the table, and application addresses with another host, are
 * refused.
 */
#include <gtest/gtest.h>

#include "navigation_rules.h"

namespace orvane {
namespace {

TEST(NavigationVerdict, staysOnTheApplicationPages) {
  using V = NavigationVerdict;
  const struct {
    const char* uri;
    bool new_window;
    // For a web address this flag alone decides: with new_window true or false, a followed link
    // goes outside and anything else is refused.
    bool followed_link;
    V expected;
  } cases[] = {
      {"orvane://localhost/index.html", false, false, V::Allow},
      {"orvane://localhost/index.html#view=abc", false, true, V::Allow},
      {"orvane://localhost/", false, false, V::Allow},
      {"about:blank", false, false, V::Allow},
      {"about:srcdoc", false, false, V::Allow},
      // Blob documents of the page would run with its origin: none is shown.
      {"blob:orvane://localhost/1234-5678", false, false, V::Refuse},
      {"blob:orvane://localhost/1234-5678", false, true, V::Refuse},
      {"blob:orvane://localhost/1234-5678", true, true, V::Refuse},
      {"blob:https://orvane.app/1234", false, true, V::Refuse},
      {"orvane://evil/index.html", false, false, V::Refuse},
      {"orvane://localhost.evil.com/index.html", false, false, V::Refuse},
      {"file:///etc/passwd", false, true, V::Refuse},  // e.g. a dropped file
      {"https://orvane.app/privacy", false, true, V::OpenOutside},
      {"https://orvane.app/privacy", false, false, V::Refuse},  // a script, not the user
      {"http://example.com/", false, true, V::OpenOutside},      // the open check decides later
      {"https://orvane.app/", true, true, V::OpenOutside},
      {"https://orvane.app/", true, false, V::Refuse},
      {"orvane://localhost/index.html", true, true, V::Refuse},  // never a second window
      {"mailto:a@b.c", false, true, V::Refuse},
      {"data:text/html,<script>1</script>", false, true, V::Refuse},
      {"javascript:alert(1)", false, true, V::Refuse},
      {"javascript:alert(1)", false, false, V::Refuse},
      {"JavaScript:alert(1)", true, true, V::Refuse},
      {"javascript:void(0)", false, true, V::Refuse},
  };
  // The same address stands in several rows, so a failure prints both flags to tell them apart.
  for (const auto& c : cases)
    EXPECT_EQ(navigation_verdict(c.uri, c.new_window, c.followed_link), c.expected)
        << c.uri << " new_window=" << c.new_window << " link=" << c.followed_link;
}

}  // namespace
}  // namespace orvane
