#include <gtest/gtest.h>

#include <ctime>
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

TEST(AutosaveStore, readsJsonObjectsAsAJsonReaderDoes) {
  for (const char* text : {"{}", " {\"mics\":[]}\n", R"({"a":[1,-2.5e+3,0.25,true,false,null,"x\"\\\/\b\f\n\r\t\u00e9"],"b":{"c":{}},"d":[]})",
                           "{\"s\":\"\xE2\x80\xA8 \xFF\"}", "\t{ \"k\" : [ [ ] , { } ] }\r\n"}) {
    EXPECT_TRUE(is_json_object_text(text)) << text;
  }
  for (const char* text : {"", "[]", "null", "\"{}\"", "{", "{}}", "{} {}", "{\"a\":}", "{\"a\" 1}", "{a:1}", "{\"a\":1,}",
                           "{\"a\":[1,]}", "{\"a\":01}", "{\"a\":1.}", "{\"a\":.5}", "{\"a\":-}", "{\"a\":1e}", "{\"a\":tru}",
                           "{\"a\":\"\\x\"}", "{\"a\":\"\\u12g4\"}", "{\"a\":\"line\nbreak\"}", "{\"a\":\"open}", "{\"a\":[}",
                           "{\"a\":{]}", "{'a':1}", "{\"a\":NaN}"}) {
    EXPECT_FALSE(is_json_object_text(text)) << text;
  }
  // Nesting as deep as the size allows is read without recursion.
  const std::string deep = "{\"a\":" + std::string(1 << 20, '[') + std::string(1 << 20, ']') + "}";
  EXPECT_TRUE(is_json_object_text(deep));
  EXPECT_FALSE(is_json_object_text(deep.substr(0, deep.size() - 2) + "}"));
}

TEST(AutosaveStore, anUnreadableStoredFileIsToldAndKeptNotHandedOver) {
  const StoredAutosave missing = classify_stored_autosave(std::nullopt, true);
  EXPECT_FALSE(missing.text || missing.unreadable);

  const StoredAutosave good = classify_stored_autosave(std::string("{\"mics\":[]}"), true);
  EXPECT_EQ(good.text, std::string("{\"mics\":[]}"));
  EXPECT_FALSE(good.unreadable);

  const StoredAutosave cut = classify_stored_autosave(std::string("{\"mics\":[{\"ch\":1}"), true);
  EXPECT_FALSE(cut.text);
  EXPECT_TRUE(cut.unreadable);
  EXPECT_EQ(cut.unreadable_text, std::string("{\"mics\":[{\"ch\":1}"));

  const StoredAutosave huge = classify_stored_autosave(std::string(kMaxAutosaveBytes + 1, ' '), true);
  EXPECT_TRUE(huge.unreadable);
  EXPECT_FALSE(huge.unreadable_text);

  const StoredAutosave refused = classify_stored_autosave(std::nullopt, false);
  EXPECT_TRUE(refused.unreadable);
  EXPECT_FALSE(refused.text || refused.unreadable_text);
}

TEST(AutosaveStore, anUnreadableFileIsKeptUnderANameOfItsTime) {
  std::tm when{};
  when.tm_year = 126;
  when.tm_mon = 11;
  when.tm_mday = 17;
  when.tm_hour = 9;
  when.tm_min = 5;
  when.tm_sec = 7;
  EXPECT_EQ(unreadable_autosave_name(when), "autosave-unreadable-20261217-090507.json");
  EXPECT_EQ(unreadable_autosave_name(when, 2), "autosave-unreadable-20261217-090507-2.json");
}

TEST(AutosaveStore, theStoredTextIsHandedOverAsAStringTheScriptCannotEscape) {
  StoredAutosave stored;
  EXPECT_EQ(stored_autosave_script(stored),
            "window.__ORVANE_STORED_AUTOSAVE__ = null;\nwindow.__ORVANE_UNREADABLE_AUTOSAVE__ = null;");
  stored.text = std::string(R"({"session":"a</script>\"b"})");
  EXPECT_EQ(stored_autosave_script(stored),
            "window.__ORVANE_STORED_AUTOSAVE__ = \"{\\\"session\\\":\\\"a\\u003c/script>\\\\\\\"b\\\"}\";\n"
            "window.__ORVANE_UNREADABLE_AUTOSAVE__ = null;");
  stored.text = std::string("{\"s\":\"\xE2\x80\xA8\"}");
  EXPECT_NE(stored_autosave_script(stored).find("\"{\\\"s\\\":\\\"\\u2028\\\"}\";"), std::string::npos);

  StoredAutosave unreadable;
  unreadable.unreadable = true;
  unreadable.kept_as = "autosave-unreadable-20261217-090507.json";
  unreadable.unreadable_text = std::string("{\"mics\":</script>");
  EXPECT_EQ(stored_autosave_script(unreadable),
            "window.__ORVANE_STORED_AUTOSAVE__ = null;\nwindow.__ORVANE_UNREADABLE_AUTOSAVE__ = "
            "{\"keptAs\":\"autosave-unreadable-20261217-090507.json\",\"text\":\"{\\\"mics\\\":\\u003c/script>\"};");
}

}  // namespace
}  // namespace orvane
