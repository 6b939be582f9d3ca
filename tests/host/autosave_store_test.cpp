/*
 * Checks how a stored autosave is judged, loaded, set aside, written and handed to the page. The
 * first tests call functions on plain text and values; the later ones load and write in a real
 * temporary data folder. A load gives back a good text, or else tries to move what it cannot use
 * aside under a dated name, so that the next write finds the name free. Some tests replace the
 * rename call for the whole process to imitate file systems that refuse its flags, and the fixture
 * undoes this after each test.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "autosave_store.h"

namespace orvane {
namespace {

// A slash at the end of the folder must not be doubled.
TEST(AutosaveStore, theFileIsFixedInTheDataFolder) {
  EXPECT_EQ(autosave_file_path("/home/me/.local/share/orvane"), "/home/me/.local/share/orvane/autosave.json");
  EXPECT_EQ(autosave_file_path("/data/orvane/"), "/data/orvane/autosave.json");
}

// An empty answer means that the text may be stored; otherwise the answer is the message itself.
// Only an object counts, with nothing but white space around it.
TEST(AutosaveStore, keepsSessionRecordsOfBoundedSize) {
  EXPECT_EQ(autosave_text_problem(R"({"session":"Mahler 2","mics":[]})"), "");
  EXPECT_EQ(autosave_text_problem("  {\"mics\":[]}\n"), "");
  for (const char* text : {"", "   ", "[]", "null", "\"text\"", "{", "}", "{\"mics\":[]} trailing"}) {
    EXPECT_EQ(autosave_text_problem(text), "not a session record") << text;
  }
  // The 14 bytes are the frame around the x's: 12 for {"session":" and 2 for "}. The text
  // therefore has exactly the largest size allowed.
  std::string largest = "{\"session\":\"" + std::string(kMaxAutosaveBytes - 14, 'x') + "\"}";
  ASSERT_EQ(largest.size(), kMaxAutosaveBytes);
  EXPECT_EQ(autosave_text_problem(largest), "");
  // A space after the brace keeps the JSON valid, so one byte of size is the only reason left to
  // refuse it.
  largest.insert(1, " ");
  EXPECT_EQ(autosave_text_problem(largest), "the session is larger than 16 MB");
}

// The grammar is the strict one: no leading zeros, no trailing commas, no raw line breaks in
// strings. Only syntax is judged, so a byte that is invalid UTF-8 passes inside a string, as the
// \xFF case shows.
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
  // Cuts the last bracket and the brace and puts the brace back, which leaves one bracket open at
  // the far end of the text.
  EXPECT_FALSE(is_json_object_text(deep.substr(0, deep.size() - 2) + "}"));
}

// There are three outcomes: a usable text, something unreadable, or neither when no file exists.
// The second argument tells a missing file (true) from one that could not be read (false); both
// come without a text.
TEST(AutosaveStore, anUnreadableStoredFileIsToldAndKeptNotHandedOver) {
  const StoredAutosave missing = classify_stored_autosave(std::nullopt, true);
  EXPECT_FALSE(missing.text || missing.unreadable);

  const StoredAutosave good = classify_stored_autosave(std::string("{\"mics\":[]}"), true);
  EXPECT_EQ(good.text, std::string("{\"mics\":[]}"));
  EXPECT_FALSE(good.unreadable);

  const StoredAutosave cut = classify_stored_autosave(std::string("{\"mics\":[{\"ch\":1}"), true);
  EXPECT_FALSE(cut.text);
  EXPECT_TRUE(cut.unreadable);
  // The damaged text is passed on, so that the page can still offer what is left of it.
  EXPECT_EQ(cut.unreadable_text, std::string("{\"mics\":[{\"ch\":1}"));

  // One byte over the limit, the file is reported as unreadable but its content is not passed on.
  const StoredAutosave huge = classify_stored_autosave(std::string(kMaxAutosaveBytes + 1, ' '), true);
  EXPECT_TRUE(huge.unreadable);
  EXPECT_FALSE(huge.unreadable_text);

  const StoredAutosave refused = classify_stored_autosave(std::nullopt, false);
  EXPECT_TRUE(refused.unreadable);
  EXPECT_FALSE(refused.text || refused.unreadable_text);
}

TEST(AutosaveStore, aFileThatCannotBeUsedIsKeptUnderANameOfItsTime) {
  std::tm when{};
  // std::tm counts years from 1900 and months from 0, so 126 and 11 give 2026 and December. The
  // single-digit hour, minute and second check that the name is padded with zeros.
  when.tm_year = 126;
  when.tm_mon = 11;
  when.tm_mday = 17;
  when.tm_hour = 9;
  when.tm_min = 5;
  when.tm_sec = 7;
  EXPECT_EQ(kept_aside_autosave_name(when), "autosave-unreadable-20261217-090507.json");
  // The second argument is a number for a name that is already taken, and 0 adds nothing. The
  // third chooses the prefix used for links.
  EXPECT_EQ(kept_aside_autosave_name(when, 2), "autosave-unreadable-20261217-090507-2.json");
  EXPECT_EQ(kept_aside_autosave_name(when, 0, true), "autosave-link-20261217-090507.json");
}

// The script assigns both variables in each case, with null for whatever does not apply.
TEST(AutosaveStore, theStoredTextIsHandedOverAsAStringTheScriptCannotEscape) {
  StoredAutosave stored;
  EXPECT_EQ(stored_autosave_script(stored),
            "window.__ORVANE_STORED_AUTOSAVE__ = null;\nwindow.__ORVANE_UNREADABLE_AUTOSAVE__ = null;");
  stored.text = std::string(R"({"session":"a</script>\"b"})");
  EXPECT_EQ(stored_autosave_script(stored),
            "window.__ORVANE_STORED_AUTOSAVE__ = \"{\\\"session\\\":\\\"a\\u003c/script>\\\\\\\"b\\\"}\";\n"
            "window.__ORVANE_UNREADABLE_AUTOSAVE__ = null;");
  // U+2028 is valid as it stands in JSON, but older JavaScript engines treat it as a line end
  // inside a string literal, so it is written as an escape.
  stored.text = std::string("{\"s\":\"\xE2\x80\xA8\"}");
  EXPECT_NE(stored_autosave_script(stored).find("\"{\\\"s\\\":\\\"\\u2028\\\"}\";"), std::string::npos);

  // For a file moved aside the page gets the new name and the damaged text, escaped in the same
  // way, and no link member.
  StoredAutosave unreadable;
  unreadable.unreadable = true;
  unreadable.kept_as = "autosave-unreadable-20261217-090507.json";
  unreadable.unreadable_text = std::string("{\"mics\":</script>");
  EXPECT_EQ(stored_autosave_script(unreadable),
            "window.__ORVANE_STORED_AUTOSAVE__ = null;\nwindow.__ORVANE_UNREADABLE_AUTOSAVE__ = "
            "{\"keptAs\":\"autosave-unreadable-20261217-090507.json\",\"text\":\"{\\\"mics\\\":\\u003c/script>\"};");

  // A link brings no text, because its target is not read. The folder and link target are left out
  // of the object while they are empty.
  StoredAutosave link;
  link.unreadable = link.link = true;
  link.kept_as = "autosave-link-20261217-090507.json";
  EXPECT_EQ(stored_autosave_script(link),
            "window.__ORVANE_STORED_AUTOSAVE__ = null;\nwindow.__ORVANE_UNREADABLE_AUTOSAVE__ = "
            "{\"keptAs\":\"autosave-link-20261217-090507.json\",\"text\":null,\"link\":true};");
  // The places are the user's own names: any character, none of them able
  // to end the script.
  link.data_folder = "/home/eva/.local/share/orvane";
  link.link_target = "/home/eva/Gigs/\"Gala\" </script><b>\xE2\x80\xA8.json";
  EXPECT_EQ(stored_autosave_script(link),
            "window.__ORVANE_STORED_AUTOSAVE__ = null;\nwindow.__ORVANE_UNREADABLE_AUTOSAVE__ = "
            "{\"keptAs\":\"autosave-link-20261217-090507.json\",\"text\":null,\"link\":true,"
            "\"folder\":\"/home/eva/.local/share/orvane\","
            "\"linkTarget\":\"/home/eva/Gigs/\\\"Gala\\\" \\u003c/script>\\u003cb>\\u2028.json\"};");
}

namespace fs = std::filesystem;

// Gives each test a data folder and a separate home folder beside it for link targets, and a fixed
// clock, so that the names of files set aside can be foretold.
class StoredAutosaveFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // Writable, because mkdtemp fills in the X's.
    char pattern[] = "/tmp/orvane-autosave-store-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    data_ = dir_ / "data" / "orvane";
    fs::create_directories(data_);
    fs::create_directories(dir_ / "home");
    // Gives 20261218-101500 in names; the seconds stay 0 from the initialiser of now_.
    now_.tm_year = 126;
    now_.tm_mon = 11;
    now_.tm_mday = 18;
    now_.tm_hour = 10;
    now_.tm_min = 15;
  }
  void TearDown() override {
    // The replaced call belongs to the process and not to the fixture, so without this the next
    // test would inherit it.
    set_autosave_rename_call(nullptr);
    fs::remove_all(dir_);
  }

  static void put(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }
  // A missing file reads as an empty string.
  static std::string contents(const fs::path& path) {
    std::ostringstream text;
    text << std::ifstream(path, std::ios::binary).rdbuf();
    return text.str();
  }
  // The names in the data folder.
  std::vector<std::string> listing() const {
    // Directory order is not defined, so the names are sorted before they are compared.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(data_)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path dir_;
  fs::path data_;
  std::tm now_{};
};

// Goes through a load and then a write for each kind of target. Even a sound session behind the
// link is not taken over, and the following write must create a file in the data folder without
// touching the target.
TEST_F(StoredAutosaveFile, aLinkAtItsNameIsNeitherReadNorWrittenThrough) {
  struct Target {
    const char* what;
    const char* name;
    const char* text;  // nullptr: the link leads nowhere
  };
  for (const Target& target : {Target{"a session elsewhere", "Elsewhere.json", R"({"session":"Elsewhere","mics":[]})"},
                               Target{"a damaged file", "damaged.json", "{ not json"},
                               Target{"a shell start-up file", ".bashrc", "export PATH=$HOME/bin:$PATH\n"},
                               Target{"nothing", "gone.json", nullptr}}) {
    SCOPED_TRACE(target.what);
    const fs::path aim = dir_ / "home" / target.name;
    // Without a text the target is not created, and the link dangles.
    if (target.text) put(aim, target.text);
    fs::create_symlink(aim, data_ / "autosave.json");

    const StoredAutosave stored = load_stored_autosave(data_.string(), now_);
    EXPECT_FALSE(stored.text);
    // The target's content is not even passed on as damaged text.
    EXPECT_FALSE(stored.unreadable_text);
    EXPECT_TRUE(stored.unreadable && stored.link);
    EXPECT_EQ(stored.kept_as, "autosave-link-20261218-101500.json");
    // The user is told where the link led and where the data folder is.
    EXPECT_EQ(stored.link_target, aim.string());
    EXPECT_EQ(stored.data_folder, data_.string());
    // The link itself was moved, still leading where it did.
    EXPECT_EQ(fs::read_symlink(data_ / stored.kept_as), aim);
    // symlink_status looks at the link itself. A plain exists() follows links and would report a
    // dangling one as gone while it was still there.
    EXPECT_FALSE(fs::exists(fs::symlink_status(data_ / "autosave.json")));

    HostError error;
    ASSERT_TRUE(write_stored_autosave(data_.string(), R"({"session":"Mine","mics":[]})", error)) << error.message;
    // A regular file here shows that the write made its own file and did not go through a link.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(data_ / "autosave.json")));
    EXPECT_EQ(contents(data_ / "autosave.json"), R"({"session":"Mine","mics":[]})");
    if (target.text) {
      EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(aim)));
      EXPECT_EQ(contents(aim), target.text);
    } else {
      EXPECT_FALSE(fs::exists(fs::symlink_status(aim)));
    }
    // Each round uses the same clock, so a name left over would make the next round's link end in
    // -1.
    fs::remove(data_ / stored.kept_as);
    fs::remove(data_ / "autosave.json");
  }
}

TEST_F(StoredAutosaveFile, aRelativeLinkIsToldAsThePathItLeadsToFromTheDataFolder) {
  put(dir_ / "home" / "Gala.json", R"({"session":"Gala"})");
  // Counted from the folder that holds the link, data/orvane: two steps up and into home. Counted
  // from the working folder of the process it would lead elsewhere.
  fs::create_symlink("../../home/Gala.json", data_ / "autosave.json");
  StoredAutosave stored = load_stored_autosave(data_.string(), now_);
  EXPECT_EQ(stored.link_target, (dir_ / "home" / "Gala.json").string());
  fs::remove(data_ / stored.kept_as);

  // Leading nowhere: still the path it names.
  fs::create_symlink("../gone.json", data_ / "autosave.json");
  stored = load_stored_autosave(data_.string(), now_);
  EXPECT_EQ(stored.link_target, (dir_ / "data" / "gone.json").string());

  // A file that cannot be read names the data folder too; a readable one
  // has nothing to tell.
  fs::remove(data_ / stored.kept_as);
  put(data_ / "autosave.json", "{ not json");
  stored = load_stored_autosave(data_.string(), now_);
  EXPECT_EQ(stored.data_folder, data_.string());
  EXPECT_EQ(stored.link_target, "");
  put(data_ / "autosave.json", "{}");
  stored = load_stored_autosave(data_.string(), now_);
  EXPECT_EQ(stored.data_folder, "");
}

// Only the last name matters: a link at autosave.json itself is refused, while a link further up
// the path, the data folder here, is followed.
TEST_F(StoredAutosaveFile, aLinkPutThereLaterIsNotWrittenThroughAndALinkedDataFolderIsUsed) {
  const fs::path aim = dir_ / "home" / ".profile";
  put(aim, "umask 022\n");
  fs::create_symlink(aim, data_ / "autosave.json");
  HostError error;
  // No load comes first, so the link is still in place. The write must fail with a code of its own
  // and does not move the link aside.
  EXPECT_FALSE(write_stored_autosave(data_.string(), R"({"mics":[]})", error));
  EXPECT_EQ(error.code, error_code::kNotAFile);
  EXPECT_EQ(contents(aim), "umask 022\n");
  // The refused write leaves the link where it was, for the next load to deal with.
  EXPECT_TRUE(fs::is_symlink(data_ / "autosave.json"));

  // The data folder itself in another place, through a link: the user's own
  // choice, read and written there.
  const fs::path elsewhere = dir_ / "synced" / "orvane";
  fs::create_directories(elsewhere);
  put(elsewhere / "autosave.json", R"({"session":"Synced"})");
  const fs::path linked = dir_ / "linked-data";
  fs::create_directory_symlink(elsewhere, linked);
  const StoredAutosave stored = load_stored_autosave(linked.string(), now_);
  ASSERT_TRUE(stored.text);
  EXPECT_EQ(*stored.text, R"({"session":"Synced"})");
  ASSERT_TRUE(write_stored_autosave(linked.string(), R"({"session":"Synced 2"})", error)) << error.message;
  EXPECT_EQ(contents(elsewhere / "autosave.json"), R"({"session":"Synced 2"})");
}

// The plain dated name is already taken, so the number 1 is added. The earlier file must keep its
// content.
TEST_F(StoredAutosaveFile, anUnreadableFileIsKeptAsideUnderAFreeName) {
  put(data_ / "autosave.json", "{ not json");
  put(data_ / "autosave-unreadable-20261218-101500.json", "an earlier one");
  const StoredAutosave stored = load_stored_autosave(data_.string(), now_);
  EXPECT_TRUE(stored.unreadable);
  EXPECT_FALSE(stored.link);
  EXPECT_EQ(stored.kept_as, "autosave-unreadable-20261218-101500-1.json");
  EXPECT_EQ(contents(data_ / stored.kept_as), "{ not json");
  EXPECT_EQ(contents(data_ / "autosave-unreadable-20261218-101500.json"), "an earlier one");
  EXPECT_FALSE(fs::exists(data_ / "autosave.json"));
}

// File systems that refuse renameat2's flags: the Linux NFS client,
// eCryptfs and FUSE ones without them answer EINVAL, a kernel or sandbox
// without the call ENOSYS.
int rename_flags_invalid(int old_dir, const char* old_name, int new_dir, const char* new_name, unsigned flags) {
  // Only calls with flags are refused. A plain rename goes through, which leaves the loader a way
  // to move the file after the first refusal.
  if (flags != 0) {
    errno = EINVAL;
    return -1;
  }
  return renameat(old_dir, old_name, new_dir, new_name);
}

int rename_flags_unknown(int old_dir, const char* old_name, int new_dir, const char* new_name, unsigned flags) {
  if (flags != 0) {
    errno = ENOSYS;
    return -1;
  }
  return renameat(old_dir, old_name, new_dir, new_name);
}

// Fails both kinds of call, each with its own error, so that the test can tell which of the two
// was reported.
int read_only_rename(int, const char*, int, const char*, unsigned flags) {
  errno = flags != 0 ? EINVAL : EROFS;
  return -1;
}

// Runs each way of refusing the flags against a link, a damaged file and a folder, six rounds in
// all. The danger lies in the plain rename, which replaces an existing file without a word, so the
// loader has to avoid taken names by other means.
TEST_F(StoredAutosaveFile, whereRenameFlagsAreRefusedWhatCannotBeUsedIsStillKeptAsideAndNoNameIsReplaced) {
  struct FileSystem {
    const char* what;
    AutosaveRenameCall rename;
  };
  struct Stored {
    const char* what;
    bool link;
  };
  const fs::path aim = dir_ / "home" / "Elsewhere.json";
  const std::string elsewhere = R"({"session":"Elsewhere","mics":[]})";
  put(aim, elsewhere);
  for (const FileSystem& system : {FileSystem{"rename flags refused (EINVAL)", rename_flags_invalid},
                                   FileSystem{"no renameat2 (ENOSYS)", rename_flags_unknown}}) {
    for (const Stored& what : {Stored{"a link to a session elsewhere", true}, Stored{"a damaged file", false},
                               Stored{"a folder", false}}) {
      SCOPED_TRACE(std::string(system.what) + ", " + what.what);
      set_autosave_rename_call(system.rename);
      // Removes what the round before left, since the fixed clock gives the same names each time.
      fs::remove_all(data_);
      fs::create_directories(data_);
      const bool folder = std::string(what.what) == "a folder";
      if (what.link) {
        fs::create_symlink(aim, data_ / "autosave.json");
      } else if (folder) {
        fs::create_directory(data_ / "autosave.json");
        // A file inside the folder shows that the folder is moved whole, content included.
        put(data_ / "autosave.json" / "inside.txt", "mine");
      } else {
        put(data_ / "autosave.json", "{ not json");
      }
      // The names of this time are taken already: they keep what they hold.
      put(data_ / "autosave-unreadable-20261218-101500.json", "an earlier one");
      put(data_ / "autosave-link-20261218-101500.json", "an earlier link's place");

      const StoredAutosave stored = load_stored_autosave(data_.string(), now_);
      EXPECT_TRUE(stored.unreadable);
      EXPECT_EQ(stored.link, what.link);
      // Both unnumbered names are taken, so the number 1 is expected for either prefix.
      EXPECT_EQ(stored.kept_as, what.link ? "autosave-link-20261218-101500-1.json" : "autosave-unreadable-20261218-101500-1.json");
      EXPECT_EQ(stored.not_kept_because, "");
      EXPECT_EQ(contents(data_ / "autosave-unreadable-20261218-101500.json"), "an earlier one");
      EXPECT_EQ(contents(data_ / "autosave-link-20261218-101500.json"), "an earlier link's place");
      if (what.link) EXPECT_EQ(fs::read_symlink(data_ / stored.kept_as), aim);
      else if (folder) EXPECT_EQ(contents(data_ / stored.kept_as / "inside.txt"), "mine");
      else EXPECT_EQ(contents(data_ / stored.kept_as), "{ not json");
      // Looks at the link itself, so that a link left behind cannot pass for a free name.
      EXPECT_FALSE(fs::exists(fs::symlink_status(data_ / "autosave.json")));
      // The two names put there beforehand and the one just moved aside.
      EXPECT_EQ(listing().size(), 3u) << "nothing else made on the way";

      // Autosave works from then on, in a file of its own.
      HostError error;
      ASSERT_TRUE(write_stored_autosave(data_.string(), R"({"session":"Mine","mics":[]})", error)) << error.message;
      EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(data_ / "autosave.json")));
      EXPECT_EQ(contents(data_ / "autosave.json"), R"({"session":"Mine","mics":[]})");
      EXPECT_EQ(contents(aim), elsewhere);
      EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(aim)));
    }
  }
}

// Another process at work in the data folder in the moment before the plain
// rename, where rename flags are refused: what it makes or writes there is
// never lost, whichever name it uses.
struct Meanwhile {
  const char* what;
  // Does it, and answers what it put in the folder ("" when the name was
  // taken and it put nothing): a file's text, "→ target" for a link.
  std::string (*act)(int dir, const char* chosen);
  // True when the act itself removes the damaged file, which the test then no longer expects to
  // find.
  bool replaces_the_stored_file;
};
// The rename call is a plain function pointer and cannot carry state, so the act to run, what it
// put in the folder and whether it has run are kept here. The test sets them up anew for each
// case.
const Meanwhile* meanwhile = nullptr;
std::string put_meanwhile;
bool meanwhile_done = false;

// Refuses the call with flags, then runs the act once, just before the first plain rename, when
// the loader has already chosen its name. A file made under that name would be replaced by the
// rename, unless the name was held beforehand; the act then fails and records an empty string.
int rename_flags_refused_while_another_process_works(int old_dir, const char* old_name, int new_dir,
                                                      const char* new_name, unsigned flags) {
  if (flags != 0) {
    errno = EINVAL;
    return -1;
  }
  if (meanwhile && !meanwhile_done) {
    // Set before the act runs, so that a second attempt by the loader goes through undisturbed.
    meanwhile_done = true;
    put_meanwhile = meanwhile->act(new_dir, new_name);
  }
  return renameat(old_dir, old_name, new_dir, new_name);
}

std::string write_new(int dir, const char* name, const char* text) {
  // O_EXCL makes this fail when the name exists in any form, a dangling link included, so the
  // helper itself cannot overwrite anything. An empty answer tells the caller that nothing was put
  // there.
  const int fd = openat(dir, name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return "";
  EXPECT_EQ(write(fd, text, std::strlen(text)), static_cast<ssize_t>(std::strlen(text)));
  close(fd);
  return text;
}

TEST_F(StoredAutosaveFile, whatAnotherProcessMakesInTheFolderJustBeforeThePlainRenameIsNeverLost) {
  const Meanwhile cases[] = {
      {"makes a file of the chosen name",
       [](int dir, const char* chosen) { return write_new(dir, chosen, "the other process's file"); }, false},
      {"makes a link of the chosen name",
       [](int dir, const char* chosen) {
         // symlinkat also fails on an existing name. The arrow keeps the link's target apart from
         // a file's text in the comparison below.
         return symlinkat("elsewhere.json", dir, chosen) == 0 ? std::string("→ elsewhere.json") : std::string();
       },
       false},
      // Another Orvane on the same data folder, writing its autosave as it
      // does, by renaming a whole file over the name.
      {"writes autosave.json anew",
       [](int dir, const char*) {
         // Written under another name first and then renamed, so autosave.json changes in one step
         // from the damaged text to the new one.
         const std::string text = write_new(dir, ".autosave.json.new", R"({"session":"Written meanwhile","mics":[]})");
         return renameat(dir, ".autosave.json.new", dir, "autosave.json") == 0 ? text : std::string();
       },
       true},
  };
  for (const Meanwhile& other : cases) {
    SCOPED_TRACE(other.what);
    fs::remove_all(data_);
    fs::create_directories(data_);
    put(data_ / "autosave.json", "{ not json");
    // Set before the load, because the act runs from within the loader's rename call.
    meanwhile = &other;
    meanwhile_done = false;
    set_autosave_rename_call(rename_flags_refused_while_another_process_works);

    const StoredAutosave stored = load_stored_autosave(data_.string(), now_);
    meanwhile = nullptr;
    // Unless the act ran, the comparison below would say nothing about the race.
    ASSERT_TRUE(meanwhile_done);
    EXPECT_TRUE(stored.unreadable);
    // Checked first because an empty name would mean that the file stayed where it was; the
    // message then gives the reason.
    ASSERT_NE(stored.kept_as, "") << stored.not_kept_because;
    EXPECT_FALSE(fs::exists(fs::symlink_status(data_ / "autosave.json")));
    // What stood there is in the folder, and so is what the other process
    // put there, each under a name of its own.
    std::vector<std::string> held;
    // Gathers what the folder holds without regard to names, since only the contents must survive.
    // Text that was lost, doubled or left over makes the lists differ.
    for (const auto& entry : fs::directory_iterator(data_)) {
      held.push_back(fs::is_symlink(entry.symlink_status()) ? "→ " + fs::read_symlink(entry.path()).string()
                                                            : contents(entry.path()));
    }
    std::vector<std::string> expected;
    // (A new autosave.json replaces the old one: that is the other
    // process's doing, and the new one is what is moved aside.)
    if (!other.replaces_the_stored_file) expected.push_back("{ not json");
    // Empty when the act found the name taken. It then put nothing there, and nothing of it can be
    // missing.
    if (!put_meanwhile.empty()) expected.push_back(put_meanwhile);
    // Directory order is undefined, so both lists are sorted before they are compared.
    std::sort(held.begin(), held.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(held, expected);
  }
}

// The call with flags fails with EINVAL and the plain one with EROFS. Only the second says why the
// file could not be moved, so the message has to carry that one and not the first.
TEST_F(StoredAutosaveFile, aFileThatCannotBeMovedAsideStaysAndTheRealCauseIsNamed) {
  set_autosave_rename_call(read_only_rename);
  put(data_ / "autosave.json", "{ not json");
  const StoredAutosave stored = load_stored_autosave(data_.string(), now_);
  EXPECT_TRUE(stored.unreadable);
  // An empty name tells the page that the file was not moved.
  EXPECT_EQ(stored.kept_as, "");
  EXPECT_NE(stored.not_kept_because.find(std::strerror(EROFS)), std::string::npos) << stored.not_kept_because;
  EXPECT_EQ(stored.not_kept_because.find(std::strerror(EINVAL)), std::string::npos) << stored.not_kept_because;
  EXPECT_EQ(contents(data_ / "autosave.json"), "{ not json");
  // The exact list also shows that a failed attempt leaves nothing of its own in the folder.
  EXPECT_EQ(listing(), std::vector<std::string>{"autosave.json"});
}

}  // namespace
}  // namespace orvane
