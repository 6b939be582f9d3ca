#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "print_runs.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;

class PrintRunsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/orvane-print-runs-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    root_ = dir_ / "cache" / "orvane" / "print";
  }
  void TearDown() override { fs::remove_all(dir_); }

  static void put(const fs::path& path, const std::string& text = "x") { std::ofstream(path, std::ios::binary) << text; }

  // A run made by a process that then died without removing it.
  std::string run_of_a_crashed_process() const {
    int pipe_fds[2];
    EXPECT_EQ(pipe(pipe_fds), 0);
    const pid_t child = fork();
    if (child == 0) {
      int error = 0;
      PrintRunFolder run = PrintRunFolder::create(root_, error);
      const std::string path = run.path() + "\n";
      if (write(pipe_fds[1], path.data(), path.size()) < 0) _exit(2);
      put(fs::path(run.path()) / "orvane-print.pdf", "%PDF-1.5\n");
      _exit(run.empty() ? 1 : 0);  // no destructor: the folder stays
    }
    close(pipe_fds[1]);
    std::string path;
    char c;
    while (read(pipe_fds[0], &c, 1) == 1 && c != '\n') path += c;
    close(pipe_fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    return path;
  }

  fs::path dir_;
  fs::path root_;
};

TEST(PrintRunNames, onlyTheNamesRunsAreGiven) {
  for (const char* name : {"run-Ab12Cd", "run-000000", "run-zzzzzz"}) EXPECT_TRUE(is_print_run_name(name)) << name;
  for (const char* name : {"run-Ab12C", "run-Ab12Cd7", "run-Ab 2Cd", "run-Ab/2Cd", "Run-Ab12Cd", "orvane-print-Xy34Zw.pdf",
                           "run-", "", "..", "Precious"}) {
    EXPECT_FALSE(is_print_run_name(name)) << name;
  }
}

TEST_F(PrintRunsTest, aRunMakesItsFolderAndTakesItWithIt) {
  int error = -1;
  PrintRunFolder run = PrintRunFolder::create(root_, error);
  ASSERT_FALSE(run.empty()) << error;
  EXPECT_EQ(fs::path(run.path()).parent_path(), root_);
  EXPECT_TRUE(is_print_run_name(fs::path(run.path()).filename().string()));
  EXPECT_EQ(fs::status(root_).permissions() & fs::perms::all, fs::perms::owner_all);
  fs::create_directory(fs::path(run.path()) / "sub");
  put(fs::path(run.path()) / "sub" / "page.pdf");
  put(fs::path(run.path()) / "orvane-print.pdf");
  const std::string path = run.path();
  run.remove();
  EXPECT_FALSE(fs::exists(path));
  run.remove();  // again: nothing
}

TEST_F(PrintRunsTest, aLivingRunIsNeverClearedAwayByAnotherStart) {
  int error = 0;
  PrintRunFolder run = PrintRunFolder::create(root_, error);
  ASSERT_FALSE(run.empty());
  put(fs::path(run.path()) / "orvane-print.pdf");
  // The lock is the folder's, not the process's: a clean-up in the same
  // process sees it held, as another process does.
  EXPECT_EQ(remove_abandoned_print_runs(root_), 0);
  EXPECT_TRUE(fs::exists(fs::path(run.path()) / "orvane-print.pdf"));

  const pid_t child = fork();
  if (child == 0) _exit(remove_abandoned_print_runs(root_));
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(fs::exists(fs::path(run.path()) / "orvane-print.pdf"));
}

TEST_F(PrintRunsTest, theRunsOfEndedProcessesAreClearedAwayAndNothingElse) {
  const std::string crashed = run_of_a_crashed_process();
  ASSERT_TRUE(fs::exists(fs::path(crashed) / "orvane-print.pdf"));
  fs::create_directories(root_ / "run-Ab12Cd" / "inner");  // an older build's, never locked
  put(root_ / "run-Ab12Cd" / "inner" / "page.pdf");
  put(root_ / "orvane-print-Xy34Zw.pdf");  // not a run's name
  fs::create_directory(root_ / "notes");
  put(root_ / "notes" / "keep.txt");
  put(root_ / "run-Fi1e00");  // a run's name, but a file

  EXPECT_EQ(remove_abandoned_print_runs(root_), 2);
  EXPECT_FALSE(fs::exists(crashed));
  EXPECT_FALSE(fs::exists(root_ / "run-Ab12Cd"));
  EXPECT_TRUE(fs::exists(root_ / "orvane-print-Xy34Zw.pdf"));
  EXPECT_TRUE(fs::exists(root_ / "notes" / "keep.txt"));
  EXPECT_TRUE(fs::exists(root_ / "run-Fi1e00"));
}

TEST_F(PrintRunsTest, noLinkIsFollowed) {
  const fs::path precious = dir_ / "Precious";
  fs::create_directories(precious / "Mahler");
  put(precious / "score.pdf");
  put(precious / "Mahler" / "plot.json");

  // Inside a run: links are removed, never what they lead to.
  fs::create_directories(root_ / "run-Ab12Cd");
  fs::create_directory_symlink(precious, root_ / "run-Ab12Cd" / "link");
  fs::create_symlink(precious / "score.pdf", root_ / "run-Ab12Cd" / "file-link");
  // A link named as a run.
  fs::create_directory_symlink(precious, root_ / "run-L1nk00");
  EXPECT_EQ(remove_abandoned_print_runs(root_), 1);
  EXPECT_FALSE(fs::exists(root_ / "run-Ab12Cd"));
  EXPECT_TRUE(fs::is_symlink(root_ / "run-L1nk00"));

  // The print folder itself a link: left alone, and a run made there goes
  // to a private folder of its own instead.
  fs::remove_all(root_);
  fs::create_directory_symlink(precious, root_);
  fs::create_directory(precious / "run-Ab12Cd");
  put(precious / "run-Ab12Cd" / "page.pdf");
  EXPECT_EQ(remove_abandoned_print_runs(root_), 0);
  int error = 0;
  {
    PrintRunFolder run = PrintRunFolder::create(root_, error);
    ASSERT_FALSE(run.empty()) << error;
    EXPECT_NE(fs::canonical(fs::path(run.path()).parent_path()), fs::canonical(precious));
    put(fs::path(run.path()) / "orvane-print.pdf");
  }
  for (const fs::path& kept : {precious / "score.pdf", precious / "Mahler" / "plot.json", precious / "run-Ab12Cd" / "page.pdf"}) {
    EXPECT_TRUE(fs::exists(kept)) << kept;
  }
}

TEST_F(PrintRunsTest, aPrintFolderThatIsAFileGetsNoRunsInIt) {
  fs::create_directories(root_.parent_path());
  put(root_, "a file of the user's");
  int error = 0;
  PrintRunFolder run = PrintRunFolder::create(root_, error);
  ASSERT_FALSE(run.empty()) << error;
  EXPECT_TRUE(fs::is_regular_file(root_));
  EXPECT_EQ(remove_abandoned_print_runs(root_), 0);
}

}  // namespace
}  // namespace orvane
