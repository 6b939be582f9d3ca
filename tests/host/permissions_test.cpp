/*
 * Checks the decisions that stand between a page and the host: which commands it may call, which
 * paths it may use and which addresses it may have opened. Each check answers with a Decision, a
 * flag plus the error text for a refusal. Command and address checks depend only on their
 * arguments, while FsScope gathers state: a path must first be added with allow(), and check()
 * then weighs it against both the additions and the deny list. The path tests build on each other,
 * from normalize_path and glob_match up to the scope that shows their combined effect.
 */
#include "config/permissions.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace orvane {
namespace {

// Passes both the window and the page test, so in the cases that use it the command name alone
// decides.
const CallerInfo kAppCaller{"main", "orvane://localhost/index.html"};

// What the host grants: the same list its command table is checked against
// when it is compiled.
const std::vector<std::string>& kHostCommands = granted_commands();

// ---- Commands and callers --------------------------------------------------

TEST(CheckCommand, EveryTableCommandIsAllowedFromTheMainWindowOnAnAppPage) {
  for (const std::string& command : kHostCommands) {
    const Decision d = check_command(command, kHostCommands, kAppCaller);
    EXPECT_TRUE(d.allowed) << command << ": " << d.error;
    EXPECT_EQ(d.error, "") << command;
  }
}

// The checks run in a fixed order, and the first that fails supplies the text: table, then window,
// then page. process.spawn comes from a wrong window and a foreign page yet gets the table's text;
// shell.open, also wrong on both counts, gets the window's.
TEST(CheckCommand, RefusalsCarryTheTextThePageSees) {
  struct Case {
    std::string command;
    CallerInfo caller;
    std::string error;
  };
  // The name is echoed byte for byte in front of this text, including a trailing space, a line
  // break or a NUL. The NUL row gives its length, 13, because a std::string built from a plain
  // literal would end at the NUL and turn into the valid name dialog.open.
  const std::string not_in_table = " not allowed: it is not granted to this application";
  const std::vector<Case> cases = {
      // Outside the table, whoever asks: the table is checked first.
      {"dialog.message", kAppCaller, "Command dialog.message" + not_in_table},
      {"dialog.confirm", kAppCaller, "Command dialog.confirm" + not_in_table},
      {"process.spawn", {"other", "https://evil.example/"}, "Command process.spawn" + not_in_table},
      // Names a web-view host often carries, none of which this one runs.
      {"fs.remove", kAppCaller, "Command fs.remove" + not_in_table},
      {"fs.open", kAppCaller, "Command fs.open" + not_in_table},
      {"event.emit", kAppCaller, "Command event.emit" + not_in_table},
      {"window.title", kAppCaller, "Command window.title" + not_in_table},
      {"shell.execute", kAppCaller, "Command shell.execute" + not_in_table},
      // Near misses of table names.
      {"", kAppCaller, "Command " + not_in_table},
      {"dialog", kAppCaller, "Command dialog" + not_in_table},
      {"dialog.open ", kAppCaller, "Command dialog.open " + not_in_table},
      {"Dialog.open", kAppCaller, "Command Dialog.open" + not_in_table},
      {"dialog.open\n", kAppCaller, "Command dialog.open\n" + not_in_table},
      {std::string("dialog.open\0x", 13), kAppCaller, "Command " + std::string("dialog.open\0x", 13) + not_in_table},
      // In the table, wrong caller.
      {"dialog.save", {"other", "orvane://localhost/index.html"}, "Command dialog.save not allowed from window \"other\""},
      {"fs.write_file", {"", "orvane://localhost/index.html"}, "Command fs.write_file not allowed from window \"\""},
      {"shell.open", {"other", "https://evil.example/"}, "Command shell.open not allowed from window \"other\""},
      {"fs.read_text_file", {"main", "https://evil.example/"},
       "Command fs.read_text_file not allowed from a page outside the application"},
      {"webview.print", {"main", "about:blank"}, "Command webview.print not allowed from a page outside the application"},
  };
  for (const Case& c : cases) {
    const Decision d = check_command(c.command, kHostCommands, c.caller);
    EXPECT_FALSE(d.allowed) << c.command;
    EXPECT_EQ(d.error, c.error);
  }
}

// The table is the caller's argument and nothing is built in: dialog.open fails without its entry,
// and tray.new passes as soon as it is listed.
TEST(CheckCommand, OnlyTheGivenTableCounts) {
  EXPECT_FALSE(check_command("dialog.open", {}, kAppCaller).allowed);
  EXPECT_FALSE(check_command("dialog.open", {"dialog.save"}, kAppCaller).allowed);
  EXPECT_TRUE(check_command("tray.new", {"tray.new"}, kAppCaller).allowed);
}

TEST(CheckCommand, CallerMustBeWindowMainOnAnAppPage) {
  struct Case {
    CallerInfo caller;
    bool allowed;
  };
  // The label is compared with case, so "Main" fails. about:blank may be shown in the window, as
  // navigation_verdict allows it, but it may not call commands.
  const std::vector<Case> cases = {
      {{"main", "orvane://localhost/index.html"}, true},
      {{"main", "orvane://localhost/mic-plot.html?x=1#y"}, true},
      {{"main", "orvane://localhost/"}, true},
      {{"other", "orvane://localhost/index.html"}, false},
      {{"", "orvane://localhost/index.html"}, false},
      {{"Main", "orvane://localhost/index.html"}, false},
      {{"main", "https://orvane.app/index.html"}, false},
      {{"main", "http://localhost/index.html"}, false},
      {{"main", "file:///home/u/index.html"}, false},
      {{"main", "about:blank"}, false},
      {{"main", ""}, false},
  };
  for (const Case& c : cases) {
    const Decision d = check_command("dialog.save", kHostCommands, c.caller);
    EXPECT_EQ(d.allowed, c.allowed) << c.caller.window_label << " " << c.caller.page_uri;
    if (!c.allowed) {
      EXPECT_NE(d.error.find("dialog.save"), std::string::npos) << d.error;
    }
  }
}

// The slash after the authority is part of what must match. Without it, a longer host, a port or
// an @ could follow "localhost"; with an @, the real host is what comes after it. Case counts too,
// although URL schemes and hosts are otherwise compared without it.
TEST(IsAppPage, OnlyTheExactSchemeAndAuthority) {
  struct Case {
    const char* uri;
    bool app;
  };
  const std::vector<Case> cases = {
      {"orvane://localhost/index.html", true},
      {"orvane://localhost/a/b?c#d", true},
      {"orvane://localhost", false},
      {"orvane://localhost@evil.com/index.html", false},
      {"orvane://evil@localhost/index.html", false},
      {"orvane://localhost:8080/index.html", false},
      {"orvane://localhost.evil.com/index.html", false},
      {"orvane://LOCALHOST/index.html", false},
      {"ORVANE://localhost/index.html", false},
      {"orvane:/localhost/index.html", false},
      {"xorvane://localhost/index.html", false},
      {" orvane://localhost/index.html", false},
      {"https://localhost/index.html", false},
  };
  for (const Case& c : cases) EXPECT_EQ(is_app_page(c.uri), c.app) << c.uri;
}

// ---- Paths -----------------------------------------------------------------

TEST(NormalizePath, CollapsesDotsAndSlashes) {
  // A ".." removes the component before it; at the root there is none, so it is dropped, while at
  // the start of a relative path it has to stay. A path that cancels itself out becomes "." or
  // "/", but an empty one stays empty and so is not mistaken for the current folder.
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"/home/u/docs/a.json", "/home/u/docs/a.json"},
      {"/home/u//docs///a.json", "/home/u/docs/a.json"},
      {"/home/u/./docs/./a.json", "/home/u/docs/a.json"},
      {"/home/u/docs/../.bashrc", "/home/u/.bashrc"},
      {"/home/u/docs/", "/home/u/docs"},
      {"/../../etc/passwd", "/etc/passwd"},
      {"/", "/"},
      {"//", "/"},
      {"/a/..", "/"},
      {"a/b/../c", "a/c"},
      {"../a", "../a"},
      {"a/..", "."},
      {"", ""},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(normalize_path(in), out) << in;
}

TEST(GlobMatch, StarStaysInOneComponentDoubleStarSpansAny) {
  struct Case {
    const char* pattern;
    const char* path;
    bool match;
  };
  const std::vector<Case> cases = {
      {"/h/.*", "/h/.bashrc", true},
      {"/h/.*", "/h/.config", true},
      {"/h/.*", "/h/.config/x", false},
      {"/h/.*", "/h/notes.txt", false},
      {"/h/.*/**", "/h/.config/x", true},
      {"/h/.*/**", "/h/.config/a/b/c", true},
      {"/h/.*/**", "/h/.config", true},
      {"/h/.*/**", "/h/docs/.hidden", false},
      {"/h/Library/Keychains/**", "/h/Library/Keychains/login.keychain-db", true},
      {"/h/Library/Keychains/**", "/h/Library/Keychains", true},
      {"/h/Library/Keychains/**", "/h/Library/KeychainsX/a", false},
      {"/h/Library/Application Support/**", "/h/Library/Application Support/App/x.json", true},
      {"/h/NTUSER.DAT*", "/h/NTUSER.DAT", true},
      {"/h/NTUSER.DAT*", "/h/NTUSER.DAT.LOG1", true},
      {"/h/NTUSER.DAT*", "/h/sub/NTUSER.DAT", false},
      {"/h/*", "/h", false},
      {"/h/a*b*c", "/h/aXbYc", true},
      {"/h/a*b*c", "/h/aXbY", false},
      {"/h/**/x", "/h/x", true},
      {"/h/**/x", "/h/a/b/x", true},
      {"/h/**/x", "/h/a/b/y", false},
      {"/h/.*", "/H/.bashrc", false},
  };
  for (const Case& c : cases) EXPECT_EQ(glob_match(c.pattern, c.path), c.match) << c.pattern << " ~ " << c.path;
}

TEST(GlobMatch, ManyDoubleStarsOnADeepPathStayFast) {
  // Backtracking over five "**" on 200 components would never finish.
  std::string path;
  for (int i = 0; i < 200; ++i) path += "/d";
  EXPECT_FALSE(glob_match("/**/a/**/b/**/c/**/e/**/f", path));
  // Five of the 200 components meet the five d's, the last of them at the end of the path, and the
  // "**" parts share the other 195.
  EXPECT_TRUE(glob_match("/**/d/**/d/**/d/**/d/**/d", path));
}

TEST(DenyPatterns, FourteenInOrderHomeDotFilesFirst) {
  // The patterns keep "$HOME" as text; a scope applies them to the home folder it was constructed
  // with. Adding or removing a pattern changes the count checked here.
  const auto& p = deny_patterns();
  ASSERT_EQ(p.size(), 14u);
  EXPECT_EQ(p.front(), "$HOME/.*");
  EXPECT_EQ(p[1], "$HOME/.*/**");
  EXPECT_EQ(p.back(), "$HOME/NTUSER.DAT*");
}

// ---- File-system scope -----------------------------------------------------

class FsScopeTest : public ::testing::Test {
 protected:
  // GoogleTest builds a new fixture for each test, so paths allowed in one test are not allowed in
  // the next.
  FsScope scope{"/home/u"};
};

TEST_F(FsScopeTest, NothingIsUsableByPathAlone) {
  for (const char* p : {"/home/u/docs/a.json", "/tmp/a.json", "/", "/etc/passwd"}) {
    const Decision d = scope.check(p);
    EXPECT_FALSE(d.allowed) << p;
    EXPECT_NE(d.error.find(p), std::string::npos) << "the error names the path: " << d.error;
  }
}

// Both spellings with extra dots or slashes normalise to the chosen path. The .bak name merely
// begins with the same text, and choosing a file does not open the folder around it.
TEST_F(FsScopeTest, AChosenFileIsUsableAndOnlyThatFile) {
  scope.allow("/home/u/docs/plot.json");
  EXPECT_TRUE(scope.check("/home/u/docs/plot.json").allowed);
  EXPECT_TRUE(scope.check("/home/u/docs/./plot.json").allowed);
  EXPECT_TRUE(scope.check("/home/u//docs/plot.json").allowed);
  EXPECT_FALSE(scope.check("/home/u/docs/other.json").allowed);
  EXPECT_FALSE(scope.check("/home/u/docs/plot.json.bak").allowed);
  EXPECT_FALSE(scope.check("/home/u/docs").allowed);
}

// The match has to end at a component boundary, or docs2 would count as part of docs. The ".." is
// resolved before comparing, so the last path is judged as /home/u/notes.txt.
TEST_F(FsScopeTest, AChosenFolderAllowsItsContentsButNotItsNeighbours) {
  scope.allow("/home/u/docs/");
  EXPECT_TRUE(scope.check("/home/u/docs").allowed);
  EXPECT_TRUE(scope.check("/home/u/docs/a/b.json").allowed);
  EXPECT_FALSE(scope.check("/home/u/docs2/a.json").allowed);
  EXPECT_FALSE(scope.check("/home/u/docs/../notes.txt").allowed);
}

// Each path is allowed by its exact name and still refused, so the deny list overrides allow()
// instead of merely limiting what a chosen folder covers. Linux, macOS and Windows locations are
// all denied under the same home folder.
TEST_F(FsScopeTest, DenyListWinsEvenOverAChosenPath) {
  const std::vector<const char*> chosen_but_denied = {
      "/home/u/.bashrc",
      "/home/u/.profile",
      "/home/u/.config/x",
      "/home/u/.config/autostart/evil.desktop",
      "/home/u/.ssh/authorized_keys",
      "/home/u/.local/share/applications/a.desktop",
      "/home/u/Library/Application Support/Orvane/x.json",
      "/home/u/Library/LaunchAgents/a.plist",
      "/home/u/AppData/Roaming/x",
      "/home/u/NTUSER.DAT",
  };
  for (const char* p : chosen_but_denied) {
    scope.allow(p);
    const Decision d = scope.check(p);
    EXPECT_FALSE(d.allowed) << p;
    EXPECT_NE(d.error.find(p), std::string::npos) << d.error;
  }
}

TEST_F(FsScopeTest, DotDotCannotClimbFromAnAllowedFolderIntoADeniedOne) {
  scope.allow("/home/u/docs");
  // Every one of these begins with the text of the allowed folder, so a prefix test on the raw
  // path would let it through. The third resolves to /home/u/.ssh/id_rsa.
  for (const char* p : {"/home/u/docs/../.bashrc", "/home/u/docs/../.config/x", "/home/u/docs/./../../u/.ssh/id_rsa",
                        "/home/u/docs//..//.profile"}) {
    EXPECT_FALSE(scope.check(p).allowed) << p;
  }
}

TEST_F(FsScopeTest, AChosenHomeStillDeniesDotFiles) {
  scope.allow("/home/u");
  EXPECT_TRUE(scope.check("/home/u/plot.json").allowed);
  EXPECT_TRUE(scope.check("/home/u/docs/.hidden.json").allowed) << "only the home folder's own dot entries are denied";
  EXPECT_FALSE(scope.check("/home/u/.bashrc").allowed);
  EXPECT_FALSE(scope.check("/home/u/.config/x").allowed);
}

// "~" is not expanded and counts as a relative name. In the NUL path, resolving ".." across the
// whole string would give the allowed /home/u/docs/a.json, while a C file call would stop at the
// NUL and open /home/u/.bashrc. Its length of 31 keeps the part after the NUL in the string.
TEST_F(FsScopeTest, RelativeEmptyAndNulPathsAreRefused) {
  scope.allow("/home/u/docs");
  scope.allow("docs");  // ignored: dialogs return absolute paths
  for (const std::string& p : {std::string("docs/a.json"), std::string("./a.json"), std::string("../u/docs/a.json"),
                               std::string(""), std::string("~/docs/a.json"),
                               std::string("/home/u/.bashrc\0/../docs/a.json", 31)}) {
    EXPECT_FALSE(scope.check(p).allowed) << p;
  }
  // Shows that the refusals above come from the form of the paths, since the same file is usable
  // by its absolute path.
  EXPECT_TRUE(scope.check("/home/u/docs/a.json").allowed);
}

TEST(FsScope, HomeIsTakenFromTheConstructorNotGuessed) {
  // The slash at the end of the home folder must not keep "$HOME/.*" from matching
  // /Users/ann/.zshrc.
  FsScope other("/Users/ann/");
  other.allow("/Users/ann");
  other.allow("/home/u");
  EXPECT_FALSE(other.check("/Users/ann/.zshrc").allowed);
  EXPECT_FALSE(other.check("/Users/ann/Library/Keychains/login.keychain-db").allowed);
  EXPECT_TRUE(other.check("/Users/ann/Documents/a.json").allowed);
  EXPECT_TRUE(other.check("/home/u/.bashrc").allowed) << "not this user's home";
}

// Eight threads add 200 paths each while also checking, so allow() and check() must both tolerate
// the other running on the same scope. Losing one of the 1600 additions fails the test.
TEST(FsScope, AdditionsFromOtherThreadsAreSeenAfterwards) {
  FsScope scope("/home/u");
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&scope, t] {
      for (int i = 0; i < 200; ++i) {
        scope.allow("/data/t" + std::to_string(t) + "/f" + std::to_string(i));
        // The answer is ignored because thread 0 may not have added this path yet; the call is
        // there to read during the writes.
        scope.check("/data/t0/f0");
      }
    });
  }
  for (auto& th : threads) th.join();
  for (int t = 0; t < 8; ++t) {
    for (int i = 0; i < 200; ++i) {
      ASSERT_TRUE(scope.check("/data/t" + std::to_string(t) + "/f" + std::to_string(i)).allowed);
    }
  }
}

// ---- Open-URL pattern ------------------------------------------------------

const std::vector<std::string> kDomains = {"orvane.app", "orvane.com"};

// Shared by two tests, so that check_open_url and the regex text are held to the same answers.
struct UrlCase {
  std::string url;
  bool allowed;
};

// An accepted address is lower-case https, optional subdomain labels, a listed domain, and then
// either the end or a slash. A port, user name, query or fragment directly after the host is
// therefore refused, even port 443. Labels take letters, digits and hyphens but may not be empty
// or hold an underscore. After the slash a space passes, but a line break does not.
const std::vector<UrlCase> kUrlCases = {
    {"https://orvane.app", true},
    {"https://orvane.app/", true},
    {"https://orvane.app/privacy", true},
    {"https://orvane.app/app#v=zABC?x=1", true},
    {"https://www.orvane.app/terms", true},
    {"https://a-1.b2.orvane.com/x", true},
    {"https://orvane.com", true},
    {"https://orvane.app.orvane.com/", true},
    {"http://orvane.app/privacy", false},
    {"https://orvane.app:443/privacy", false},
    {"https://orvane.app:8080", false},
    {"https://Orvane.app/privacy", false},
    {"https://ORVANE.APP", false},
    {"https://WWW.orvane.app/", false},
    {"HTTPS://orvane.app/", false},
    {"https://orvane.app@evil.com", false},
    {"https://orvane.app@evil.com/", false},
    {"https://user@orvane.app/", false},
    {"https://user:pw@orvane.app/", false},
    {"https://evil.com/orvane.app", false},
    {"https://orvane.app.evil.com", false},
    {"https://evilorvane.app/", false},
    {"https://evil_sub.orvane.app/", false},
    {"https://.orvane.app/", false},
    {"https://a..orvane.app/", false},
    {"https://orvane.app?x=1", false},
    {"https://orvane.app#top", false},
    {"https://orvane.app\\@evil.com", false},
    {"https://orvaneXapp/", false},
    {"https://orvane.app/\nhttps://evil.com", false},
    {"https://orvane.app/a\rb", false},
    {" https://orvane.app/", false},
    {"https://orvane.app/ ", true},
    {"mailto:hello@orvane.app", false},
    {"tel:+15550100", false},
    {"javascript:alert(1)//orvane.app", false},
    {"file:///home/u/.bashrc", false},
    {"", false},
};

TEST(CheckOpenUrl, AllowedAndRefusedAddresses) {
  for (const UrlCase& c : kUrlCases) {
    const Decision d = check_open_url(c.url, kDomains);
    EXPECT_EQ(d.allowed, c.allowed) << c.url;
    if (!d.allowed) {
      EXPECT_NE(d.error.find("validation"), std::string::npos) << d.error;
    }
  }
}

TEST(CheckOpenUrl, AgreesWithItsOwnRegexText) {
  // regex_search looks anywhere in the text, so the pattern must carry its own anchors; otherwise
  // the row with a leading space would match from its second character.
  const std::regex re(open_url_pattern(kDomains), std::regex::ECMAScript);
  for (const UrlCase& c : kUrlCases) {
    EXPECT_EQ(std::regex_search(c.url, re), c.allowed) << c.url << " against " << open_url_pattern(kDomains);
  }
}

// An unescaped dot in a regex matches any character, so the X would pass for it. The domain must
// therefore reach the pattern with a backslash before its dot.
TEST(CheckOpenUrl, DomainDotsAreLiteral) {
  EXPECT_FALSE(check_open_url("https://orvaneXapp/", {"orvane.app"}).allowed);
  const std::string pattern = open_url_pattern({"orvane.app"});
  EXPECT_NE(pattern.find("orvane\\.app"), std::string::npos) << pattern;
  EXPECT_FALSE(std::regex_search("https://orvaneXapp/", std::regex(pattern)));
}

// An empty domain name must count as no domain. Put into the pattern as it is, it would leave
// nothing to match after the subdomains, and "a." or an empty host would then pass. The pattern
// must still be a valid regex, since std::regex throws on a malformed one.
TEST(CheckOpenUrl, NoDomainsOpensNothing) {
  for (const std::vector<std::string>& domains :
       {std::vector<std::string>{}, std::vector<std::string>{""}}) {
    for (const char* url : {"https://orvane.app/", "https://a.", "https://", "https:///x"}) {
      EXPECT_FALSE(check_open_url(url, domains).allowed) << url;
      EXPECT_FALSE(std::regex_search(url, std::regex(open_url_pattern(domains)))) << url;
    }
  }
}

// Two million characters would exhaust the stack of a matcher that recurses for each character, as
// the std::regex of libstdc++ does. The length is tried first in the path and then in the host,
// where the answer depends on how the host ends.
TEST(CheckOpenUrl, AVeryLongAddressIsDecidedWithoutCrashing) {
  const std::string path(2'000'000, 'a');
  EXPECT_TRUE(check_open_url("https://orvane.app/" + path, kDomains).allowed);
  EXPECT_FALSE(check_open_url("https://" + path + ".evil.com/", kDomains).allowed);
}

}  // namespace
}  // namespace orvane
