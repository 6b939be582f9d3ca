#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "autosave_store.h"

namespace orvane {
namespace {

TEST(AutosaveStore, theFileIsFixedInTheDataFolder) {
  EXPECT_EQ(autosave_file_path("/home/me/.local/share/orvane"), "/home/me/.local/share/orvane/autosave.json");
  EXPECT_EQ(autosave_file_path("/data/orvane/"), "/data/orvane/autosave.json");
}

TEST(AutosaveStore, keepsSessionRecordsOfBoundedSize) {
  EXPECT_EQ(autosave_text_problem(R"({"session":"Mahler 2","mics":[]})"), "");
  EXPECT_EQ(autosave_text_problem("  {\"mics\":[]}\n"), "");
  for (const char* text : {"", "   ", "[]", "null", "\"text\"", "{", "}", "{\"mics\":[]} trailing"}) {
    EXPECT_EQ(autosave_text_problem(text), "not a session record") << text;
  }
  std::string largest = "{\"session\":\"" + std::string(kMaxAutosaveBytes - 14, 'x') + "\"}";
  ASSERT_EQ(largest.size(), kMaxAutosaveBytes);
  EXPECT_EQ(autosave_text_problem(largest), "");
  largest.insert(1, " ");
  EXPECT_EQ(autosave_text_problem(largest), "the session is larger than 16 MB");
}

TEST(AutosaveStore, failuresAreToldInTheUsersWords) {
  const struct {
    int error_number;
    const char* reason;
  } cases[] = {
      {ENOSPC, "the disk is full"},
      {EDQUOT, "the disk is full"},
      {EROFS, "the disk is read-only"},
      {EACCES, "Orvane may not write to its data folder"},
      {EPERM, "Orvane may not write to its data folder"},
      {EIO, "the disk reported an error"},
  };
  for (const auto& c : cases) EXPECT_EQ(autosave_failure_reason(c.error_number, "cannot write: x"), c.reason);
  EXPECT_EQ(autosave_failure_reason(0, "the file is a link that was not checked"),
            "the file is a link that was not checked");
  EXPECT_EQ(autosave_failure_reason(0, ""), "the write failed");
  EXPECT_FALSE(autosave_failure_reason(ENAMETOOLONG, "").empty());
}

TEST(AutosaveStore, onlyAUsableStoredTextReachesThePage) {
  EXPECT_EQ(usable_stored_autosave(std::nullopt), std::nullopt);
  EXPECT_EQ(usable_stored_autosave(std::string("garbage")), std::nullopt);
  EXPECT_EQ(usable_stored_autosave(std::string("{\"mics\":[]}")), std::string("{\"mics\":[]}"));
}

TEST(AutosaveStore, theStoredTextIsHandedOverAsAStringTheScriptCannotEscape) {
  EXPECT_EQ(stored_autosave_script(std::nullopt), "window.__ORVANE_STORED_AUTOSAVE__ = null;");
  EXPECT_EQ(stored_autosave_script(std::string(R"({"session":"a</script>\"b"})")),
            R"(window.__ORVANE_STORED_AUTOSAVE__ = "{\"session\":\"a\u003c/script>\\\"b\"}";)");
  EXPECT_EQ(stored_autosave_script(std::string("{\"s\":\"\xE2\x80\xA8\"}")),
            "window.__ORVANE_STORED_AUTOSAVE__ = \"{\\\"s\\\":\\\"\\u2028\\\"}\";");
}

}  // namespace
}  // namespace orvane
