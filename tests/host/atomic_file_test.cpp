/*
 * Checks that write_file_atomically either replaces a file whole or leaves it as it was, working
 * in a fresh temporary folder for each test. Failures are real ones: a file-size limit makes the
 * write return an error, or kills a forked child half-way. Several tests then count the folder's
 * entries to find temporary files left behind, so helper files put there would upset them.
 */
#include <gtest/gtest.h>

#include <cerrno>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "atomic_file.h"
#include "safe_path.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;

class AtomicFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the six X's in place, so this must be a writable array and not a pointer to
    // a literal.
    char pattern[] = "/tmp/orvane-atomic-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }

  // A missing file reads as an empty string, so compare with a text that is not empty where
  // existence matters.
  static std::string read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // The stream is a temporary, closed at the end of the statement, so the bytes are in the file
  // when the caller goes on.
  static void put(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }
  // Counts files, links and folders directly inside dir_.
  std::size_t entries() const {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()));
  }

  fs::path dir_;
};

TEST_F(AtomicFileTest, createsAndReplacesWholeFiles) {
  const fs::path file = dir_ / "session.json";
  std::string error;
  ASSERT_TRUE(write_file_atomically(file, "first, longer text", 18, error)) << error;
  EXPECT_EQ(read(file), "first, longer text");
  ASSERT_TRUE(write_file_atomically(file, "short", 5, error)) << error;
  EXPECT_EQ(read(file), "short");  // no tail of the longer text left behind
  // The size is given as 7 because the data begins with a zero byte; a write that looked for a
  // terminator would store nothing.
  const std::string binary("\0\xFF\x01zero", 7);
  ASSERT_TRUE(write_file_atomically(file, binary.data(), binary.size(), error)) << error;
  EXPECT_EQ(read(file), binary);
  EXPECT_EQ(entries(), 1u) << "no temporary file left behind";
}

TEST_F(AtomicFileTest, failedWriteLeavesTheOldFileWhole) {
  const fs::path file = dir_ / "session.json";
  const std::string original(4096, 'o');
  put(file, original);
  // A file-size limit makes the write itself fail part-way, as a full disk
  // would.
  struct rlimit old_limit;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old_limit), 0);
  // By default SIGXFSZ ends the process. Ignored, it lets the write return EFBIG, which the code
  // under test can then handle.
  auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = old_limit;
  // Only the soft limit is lowered, so the test may raise it again without special rights. At 1024
  // bytes, part of the 8192 fits before the failure.
  small.rlim_cur = 1024;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const std::string replacement(8192, 'n');
  std::string error;
  int cause = 0;
  const bool written = write_file_atomically(file, replacement.data(), replacement.size(), error, &cause);
  // The limit and the signal setting hold for the whole process, so both are restored before an
  // expectation can print or end the test.
  setrlimit(RLIMIT_FSIZE, &old_limit);
  std::signal(SIGXFSZ, old_handler);
  EXPECT_FALSE(written);
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(cause, EFBIG) << "the caller learns which failure it was";
  EXPECT_EQ(read(file), original);
  EXPECT_EQ(entries(), 1u) << "the temporary file must be removed";
}

// Covers the four combinations of a file there or not and a write called off or not. The cases
// that are not called off show that passing a commit does not by itself prevent the write.
TEST_F(AtomicFileTest, aWriteCalledOffNeverTakesTheTargetsPlace) {
  for (const bool existing : {true, false}) {
    for (const bool called_off : {true, false}) {
      SCOPED_TRACE(std::string(existing ? "a file there" : "no file there") + (called_off ? ", called off" : ""));
      // Starts each combination with an empty folder, so that the entry count below belongs to it
      // alone.
      fs::remove_all(dir_);
      fs::create_directory(dir_);
      const fs::path file = dir_ / "Mahler_2_mic_plot.pdf";
      if (existing) put(file, "an older printout");
      WriteCommit commit;
      if (called_off) commit.cancel();
      HostError error;
      const bool written = write_file_atomically(file, "%PDF the new one", 16, error, nullptr, &commit);
      EXPECT_EQ(written, !called_off) << error.message;
      if (!called_off) EXPECT_EQ(read(file), "%PDF the new one");
      else if (existing) EXPECT_EQ(read(file), "an older printout");
      else EXPECT_FALSE(fs::exists(file));
      // The folder is empty only when there was no file and the write was called off.
      EXPECT_EQ(entries(), existing || !called_off ? 1u : 0u) << "no temporary file left behind";
    }
  }
}

// A folder at the target is refused and left in place, and a missing parent folder is not created.
TEST_F(AtomicFileTest, refusesAFolderAndAMissingParent) {
  std::string error;
  fs::create_directory(dir_ / "folder");
  EXPECT_FALSE(write_file_atomically(dir_ / "folder", "x", 1, error));
  EXPECT_TRUE(fs::is_directory(dir_ / "folder"));
  // Cleared so that the last check sees the message of the second failure and not that of the
  // first.
  error.clear();
  EXPECT_FALSE(write_file_atomically(dir_ / "missing" / "file.json", "x", 1, error));
  EXPECT_FALSE(error.empty());
}

TEST_F(AtomicFileTest, keepsPermissionsAndReplacesWhatALinkLeadsTo) {
  const fs::path file = dir_ / "real.json";
  const fs::path link = dir_ / "link.json";
  put(file, "old");
  // A replacement is a new file that would otherwise have a mode of its own; 0640 must be carried
  // over from the old one.
  ASSERT_EQ(chmod(file.c_str(), 0640), 0);
  fs::create_symlink(file, link);
  std::string error;
  // Given the link itself, nothing is followed or replaced.
  EXPECT_FALSE(write_file_atomically(link, "new", 3, error));
  EXPECT_EQ(read(file), "old");
  // Given the resolved path, the target is replaced and the link stays.
  ASSERT_TRUE(write_file_atomically(resolve_path(link), "new", 3, error)) << error;
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(read(file), "new");
  struct stat info;
  ASSERT_EQ(stat(file.c_str(), &info), 0);
  // The mask drops the file-type bits and leaves the permissions.
  EXPECT_EQ(info.st_mode & 07777, 0640u);
}

// A pid that surely ran once and runs no more.
pid_t ended_pid() {
  // waitpid matters here: a child that has ended but was not waited for still occupies its pid and
  // would look alive. _exit keeps the child from running the test program's own exit handlers.
  const pid_t child = fork();
  if (child == 0) _exit(0);
  int status = 0;
  waitpid(child, &status, 0);
  return child;
}

TEST_F(AtomicFileTest, aSaveKilledMidWriteLeavesNoTemporaryBehind) {
  const fs::path file = dir_ / "plan.json";
  const std::string original(2048, 'o');
  put(file, original);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Past 4 KiB the kernel kills the writer with SIGXFSZ, half-way through.
    struct rlimit no_core = {0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
    struct rlimit small = {4096, 4096};
    // Sets the hard limit too, so the child could not raise it again.
    setrlimit(RLIMIT_FSIZE, &small);
    // An ignored signal stays ignored across fork, so the default action is put back for the kill
    // to happen.
    std::signal(SIGXFSZ, SIG_DFL);
    // 1 MiB is far above the 4096 bytes allowed, so the write cannot finish within the limit.
    const std::string replacement(1 << 20, 'n');
    std::string error;
    write_file_atomically(file, replacement.data(), replacement.size(), error);
    // Reached only if the writer survives. It ends the child here, so that it does not go on to
    // run the remaining tests, and the parent then sees a normal exit and fails.
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status)) << "the writer was to be killed mid-write";
  EXPECT_EQ(WTERMSIG(status), SIGXFSZ);
  EXPECT_EQ(read(file), original);
  // A killed process cannot clean up after itself, so this holds only if the half-written file had
  // no name in the folder when the child died.
  EXPECT_EQ(entries(), 1u) << "no temporary file left behind";
}

TEST_F(AtomicFileTest, aSaveRemovesTemporariesOfEndedWritesOnly) {
  const std::string dead = std::to_string(ended_pid());
  // The parent of the test process serves as a pid that is still running and is not the writer's
  // own.
  const std::string alive = std::to_string(getppid());
  // The second name belongs to another target: one save clears the leftovers of ended writes for
  // the whole folder, not just for its own file.
  const std::vector<std::string> stale = {".plan.json.orvane-tmp-" + dead + "-a1b2c3",
                                          ".other.html.orvane-tmp-" + dead + "-00ff00"};
  const std::vector<std::string> kept = {
      ".plan.json.orvane-tmp-" + alive + "-a1b2c3",  // another running save
      "plan.json.orvane-tmp-" + dead + "-a1b2c3",    // not our pattern: no leading dot
      ".plan.json.orvane-tmp-" + dead + "-notes",    // not our pattern: no hex suffix
      ".plan.json.orvane-tmp-x" + dead + "-a1b2c3",
      "notes.txt",
  };
  for (const auto& name : stale) put(dir_ / name, "half");
  for (const auto& name : kept) put(dir_ / name, "keep");
  fs::create_directory(dir_ / (".dir.orvane-tmp-" + dead + "-abcdef"));  // only files are removed
  std::string error;
  ASSERT_TRUE(write_file_atomically(dir_ / "plan.json", "{}", 2, error)) << error;
  for (const auto& name : stale) EXPECT_FALSE(fs::exists(dir_ / name)) << name;
  // Reading the content also shows that none of these was emptied or written over.
  for (const auto& name : kept) EXPECT_EQ(read(dir_ / name), "keep") << name;
  EXPECT_TRUE(fs::is_directory(dir_ / (".dir.orvane-tmp-" + dead + "-abcdef")));
  EXPECT_EQ(read(dir_ / "plan.json"), "{}");
}

}  // namespace
}  // namespace orvane
