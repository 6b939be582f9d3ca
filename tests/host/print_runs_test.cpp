#include <gtest/gtest.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "print_runs.h"

namespace {

// What a test runs once the next folder mkdtemp makes is there (its path),
// before the caller goes on: mkdtemp of this test program is the system's
// with that one hook.
void (*after_next_mkdtemp)(const char* path) = nullptr;

}  // namespace

extern "C" char* mkdtemp(char* pattern) noexcept {
  static const auto real = reinterpret_cast<char* (*)(char*)>(dlsym(RTLD_NEXT, "mkdtemp"));
  char* made = real(pattern);
  if (made && after_next_mkdtemp) std::exchange(after_next_mkdtemp, nullptr)(made);
  return made;
}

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
    // Runs that cannot go in the print folder go to the temporary folder:
    // this test's own.
    temporary_ = dir_ / "tmp";
    fs::create_directory(temporary_);
    const char* tmpdir = std::getenv("TMPDIR");
    saved_tmpdir_ = tmpdir ? tmpdir : "";
    had_tmpdir_ = tmpdir != nullptr;
    setenv("TMPDIR", temporary_.c_str(), 1);
  }
  void TearDown() override {
    set_print_run_lock(nullptr);
    if (had_tmpdir_) setenv("TMPDIR", saved_tmpdir_.c_str(), 1);
    else unsetenv("TMPDIR");
    fs::remove_all(dir_);
  }

  // Everything under `folder`, as paths below it.
  static std::vector<std::string> listing(const fs::path& folder) {
    std::vector<std::string> names;
    if (!fs::exists(folder)) return names;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) names.push_back(fs::relative(entry.path(), folder).string());
    std::sort(names.begin(), names.end());
    return names;
  }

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
  fs::path temporary_;
  std::string saved_tmpdir_;
  bool had_tmpdir_ = false;
};

// Locks as network file systems grant them. NFS (and CIFS since Linux 5.5)
// takes an exclusive flock only on a file opened for writing; without a lock
// daemon, no lock at all.
int nfs_lock(int fd, int operation) {
  const int mode = fcntl(fd, F_GETFL);
  if (mode < 0) return -1;
  if ((mode & O_ACCMODE) == O_RDONLY) {
    errno = EBADF;
    return -1;
  }
  return flock(fd, operation);
}

int no_lock_daemon(int, int) {
  errno = ENOLCK;
  return -1;
}

// A process that makes a run and keeps it until told to end (by closing
// `release`); then it ends without removing it, as a crash does.
struct RunningProcess {
  pid_t pid = -1;
  std::string path;
  int release = -1;

  static RunningProcess start(const fs::path& root) {
    int report[2], hold[2];
    EXPECT_EQ(pipe(report), 0);
    EXPECT_EQ(pipe(hold), 0);
    RunningProcess process;
    process.pid = fork();
    if (process.pid == 0) {
      close(report[0]);
      close(hold[1]);
      int error = 0;
      PrintRunFolder run = PrintRunFolder::create(root, error);
      const std::string line = run.path() + "\n";
      if (write(report[1], line.data(), line.size()) < 0) _exit(2);
      std::ofstream(fs::path(run.path()) / "orvane-print.pdf") << "%PDF-1.5\n";
      if (write(report[1], "w", 1) < 0) _exit(2);
      char c;
      while (read(hold[0], &c, 1) > 0) {
      }
      _exit(run.empty() ? 1 : 0);  // no destructor: the folder stays
    }
    close(report[1]);
    close(hold[0]);
    char c;
    while (read(report[0], &c, 1) == 1 && c != '\n') process.path += c;
    EXPECT_EQ(read(report[0], &c, 1), 1);  // its pages are written
    close(report[0]);
    process.release = hold[1];
    return process;
  }

  // Ends it; answers whether it had made its run.
  bool end() {
    close(release);
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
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

// Where a lock cannot be had as flock is first asked for, a print still
// has a folder that no other start clears away while it lives, and that
// goes with the run or, after a crash, with the next start.
struct NetworkCase {
  const char* name;
  PrintRunLock lock;
  bool in_print_folder;  // where the run goes
};

TEST_F(PrintRunsTest, onANetworkFileSystemRunsStillHaveAFolderAndLeaveNothing) {
  for (const NetworkCase& c : {NetworkCase{"NFS with its lock daemon", nfs_lock, true},
                               NetworkCase{"no lock daemon", no_lock_daemon, false}}) {
    SCOPED_TRACE(c.name);
    set_print_run_lock(c.lock);
    {
      int error = -1;
      PrintRunFolder run = PrintRunFolder::create(root_, error);
      ASSERT_FALSE(run.empty()) << std::strerror(error);
      EXPECT_EQ(run.locked(), c.in_print_folder);
      EXPECT_EQ(fs::path(run.path()).parent_path(), c.in_print_folder ? root_ : temporary_);
      put(fs::path(run.path()) / "orvane-print.pdf");

      // Alive: another start, in this process or another, leaves it.
      EXPECT_EQ(remove_abandoned_print_runs(root_) + remove_abandoned_fallback_print_runs(), 0);
      const pid_t child = fork();
      if (child == 0) _exit(remove_abandoned_print_runs(root_) + remove_abandoned_fallback_print_runs());
      int status = 0;
      waitpid(child, &status, 0);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
      EXPECT_TRUE(fs::exists(fs::path(run.path()) / "orvane-print.pdf"));
    }
    // The run took its folder with it; nothing was left on the way.
    EXPECT_EQ(listing(root_), std::vector<std::string>{});
    EXPECT_EQ(listing(temporary_), std::vector<std::string>{});

    // A process that ends without removing its run: while it lives its run
    // stays, once it is gone the next start clears it away.
    RunningProcess process = RunningProcess::start(root_);
    EXPECT_EQ(remove_abandoned_print_runs(root_) + remove_abandoned_fallback_print_runs(), 0);
    EXPECT_TRUE(fs::exists(fs::path(process.path) / "orvane-print.pdf"));
    ASSERT_TRUE(process.end());
    EXPECT_TRUE(fs::exists(process.path));
    EXPECT_EQ(remove_abandoned_print_runs(root_) + remove_abandoned_fallback_print_runs(), 1);
    EXPECT_EQ(listing(root_), std::vector<std::string>{});
    EXPECT_EQ(listing(temporary_), std::vector<std::string>{});
  }
}

TEST_F(PrintRunsTest, withoutLocksOnlyRunsShownAbandonedAreClearedAway) {
  set_print_run_lock(no_lock_daemon);
  fs::create_directories(root_);
  const auto run_with_owner = [&](const fs::path& folder, const std::string& record) {
    fs::create_directory(folder);
    put(folder / "orvane-print.pdf");
    put(folder / ".owner", record);
  };
  // This boot's id, as a run of this machine records it.
  std::string boot;
  std::ifstream("/proc/sys/kernel/random/boot_id") >> boot;
  ASSERT_FALSE(boot.empty());
  run_with_owner(root_ / "run-Other1", "0f0e0d0c-another-machine-or-boot 1 100\n");
  run_with_owner(root_ / "run-Half01", boot + " 1");  // being written
  // A process that has ended, and a process id in use again by another.
  const pid_t ended = fork();
  if (ended == 0) _exit(0);
  waitpid(ended, nullptr, 0);
  run_with_owner(root_ / "run-Ended1", boot + " " + std::to_string(ended) + " 12345\n");
  run_with_owner(root_ / "run-Again1", boot + " " + std::to_string(getpid()) + " 1\n");
  fs::create_directory(root_ / "run-Empty1");
  fs::create_directories(root_ / "run-Older1");
  put(root_ / "run-Older1" / "orvane-print.pdf");  // an older build's, no owner file
  run_with_owner(temporary_ / "orvane-print-Other2", "0f0e0d0c-another-machine-or-boot 1 100\n");
  run_with_owner(temporary_ / "orvane-print-Ended2", boot + " " + std::to_string(ended) + " 12345\n");

  EXPECT_EQ(remove_abandoned_print_runs(root_), 3);
  EXPECT_EQ(remove_abandoned_fallback_print_runs(), 1);
  EXPECT_EQ(listing(root_), (std::vector<std::string>{"run-Half01", "run-Half01/.owner", "run-Half01/orvane-print.pdf",
                                                       "run-Older1", "run-Older1/orvane-print.pdf", "run-Other1",
                                                       "run-Other1/.owner", "run-Other1/orvane-print.pdf"}));
  EXPECT_TRUE(fs::exists(temporary_ / "orvane-print-Other2" / "orvane-print.pdf"));
  EXPECT_FALSE(fs::exists(temporary_ / "orvane-print-Ended2"));
}

TEST_F(PrintRunsTest, theRunsOfEndedProcessesInTheTemporaryFolderAreClearedAway) {
  // The print folder a link: runs go to the temporary folder.
  fs::create_directories(dir_ / "elsewhere");
  fs::create_directories(root_.parent_path());
  fs::create_directory_symlink(dir_ / "elsewhere", root_);
  const std::string crashed = run_of_a_crashed_process();
  EXPECT_EQ(fs::path(crashed).parent_path(), temporary_);
  fs::create_directories(temporary_ / "orvane-print-notes");  // not a run's name
  put(temporary_ / "orvane-print-Fi1e00");                   // a run's name, but a file
  int error = 0;
  PrintRunFolder living = PrintRunFolder::create(root_, error);
  ASSERT_FALSE(living.empty());

  EXPECT_EQ(remove_abandoned_fallback_print_runs(), 1);
  EXPECT_FALSE(fs::exists(crashed));
  EXPECT_TRUE(fs::exists(living.path()));
  EXPECT_TRUE(fs::exists(temporary_ / "orvane-print-notes"));
  EXPECT_TRUE(fs::exists(temporary_ / "orvane-print-Fi1e00"));
}

// A start's clean-up in another process, held at its first lock until the
// run being made meanwhile is made and has its pages.
struct HeldSweep {
  static inline int at_lock[2] = {-1, -1};  // the sweep writes one byte when it reaches its first lock
  static inline int go_on[2] = {-1, -1};    // and goes on when this is closed
  static inline pid_t pid = -1;
  static inline fs::path root;

  static int lock_after_a_wait(int fd, int operation) {
    static bool waited = false;
    if (!waited) {
      waited = true;
      if (write(at_lock[1], "l", 1) != 1) _exit(100);
      char c;
      while (read(go_on[0], &c, 1) > 0) {
      }
    }
    return flock(fd, operation);
  }

  // Starts it: it lists the print folder while the new run's folder is
  // there and empty, then waits at its first lock.
  static void start(const char*) {
    if (pipe(at_lock) != 0 || pipe(go_on) != 0) return;
    pid = fork();
    if (pid == 0) {
      close(go_on[1]);
      set_print_run_lock(lock_after_a_wait);
      _exit(remove_abandoned_print_runs(root));
    }
    close(go_on[0]);
    pollfd reached{at_lock[0], POLLIN, 0};
    EXPECT_EQ(poll(&reached, 1, 10000), 1) << "the clean-up never reached a lock";
  }

  // Lets it go on; answers how many runs it removed.
  static int finish() {
    close(go_on[1]);
    int status = 0;
    waitpid(pid, &status, 0);
    close(at_lock[0]);
    close(at_lock[1]);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
};

TEST_F(PrintRunsTest, aStartWhileARunIsBeingMadeLeavesIt) {
  fs::create_directories(root_);
  HeldSweep::root = root_;
  after_next_mkdtemp = HeldSweep::start;
  int error = 0;
  PrintRunFolder run = PrintRunFolder::create(root_, error);
  ASSERT_FALSE(run.empty()) << std::strerror(error);
  put(fs::path(run.path()) / "orvane-print.pdf", "%PDF-1.5\n");
  EXPECT_EQ(HeldSweep::finish(), 0);
  EXPECT_TRUE(fs::exists(fs::path(run.path()) / "orvane-print.pdf"));
  EXPECT_EQ(listing(root_).size(), 3u);  // the run, its owner file, its pages

  // An older build's start, which took a run whose folder it could lock for
  // abandoned, finds the living run's folder locked.
  const int folder = open(run.path().c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(folder, 0);
  EXPECT_NE(flock(folder, LOCK_EX | LOCK_NB), 0);
  EXPECT_EQ(errno, EWOULDBLOCK);
  close(folder);
}

TEST_F(PrintRunsTest, aRunIsRemovedFromTheFolderItWasMadeInWhereverItsPathLeadsNow) {
  int error = 0;
  PrintRunFolder run = PrintRunFolder::create(root_, error);
  ASSERT_FALSE(run.empty()) << std::strerror(error);
  put(fs::path(run.path()) / "orvane-print.pdf");
  // The cache folder moved away meanwhile, and another folder of the run's
  // name stands where it was.
  const fs::path moved = dir_ / "moved";
  fs::rename(root_, moved);
  const fs::path name = fs::path(run.path()).filename();
  fs::create_directories(run.path());
  run.remove();
  EXPECT_TRUE(fs::is_directory(root_ / name));
  EXPECT_EQ(listing(moved), std::vector<std::string>{});
}

std::string own_start() {
  std::ifstream stat("/proc/self/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  std::istringstream fields(text.substr(text.rfind(')') + 2));
  std::string field;
  for (int n = 3; n <= 22; ++n) fields >> field;  // the state is the third field, the start time the 22nd
  return field;
}

std::string own_pid_namespace() {
  struct stat info;
  return stat("/proc/self/ns/pid", &info) == 0 ? std::to_string(info.st_ino) : std::string();
}

TEST_F(PrintRunsTest, withoutLocksARecordIsReadByItsFieldsAndAnotherNamespacesProcessesAreNeverJudgedEnded) {
  set_print_run_lock(no_lock_daemon);
  fs::create_directories(root_);
  std::string boot;
  std::ifstream("/proc/sys/kernel/random/boot_id") >> boot;
  ASSERT_FALSE(boot.empty());
  const std::string ns = own_pid_namespace();
  ASSERT_FALSE(ns.empty());
  const pid_t ended = fork();
  if (ended == 0) _exit(0);
  waitpid(ended, nullptr, 0);
  const std::string self = std::to_string(getpid());
  struct Row {
    const char* name;
    std::string record;
    bool goes;
  };
  for (const Row& row : {
           Row{"run-Alive1", boot + "  " + self + "  " + own_start() + "\n", false},  // two spaces
           Row{"run-Alive2", boot + "\t" + self + " " + own_start() + " " + ns + "\r\n", false},
           Row{"run-Ended1", boot + " " + std::to_string(ended) + " 12345 " + ns + "\n", true},
           Row{"run-Ended2", " " + boot + "\t" + std::to_string(ended) + "   12345\n", true},  // an older build's record
           // Written in another pid namespace (a sandboxed or containerised
           // copy sharing the folders): its process ids are not ours.
           Row{"run-Other1", boot + " " + std::to_string(ended) + " 12345 1\n", false},
           Row{"run-Other2", boot + " " + self + " 1 1\n", false},
       }) {
    fs::create_directory(root_ / row.name);
    put(root_ / row.name / "orvane-print.pdf");
    put(root_ / row.name / ".owner", row.record);
  }
  EXPECT_EQ(remove_abandoned_print_runs(root_), 2);
  EXPECT_EQ(listing(root_), (std::vector<std::string>{"run-Alive1", "run-Alive1/.owner", "run-Alive1/orvane-print.pdf",
                                                       "run-Alive2", "run-Alive2/.owner", "run-Alive2/orvane-print.pdf",
                                                       "run-Other1", "run-Other1/.owner", "run-Other1/orvane-print.pdf",
                                                       "run-Other2", "run-Other2/.owner", "run-Other2/orvane-print.pdf"}));

  // A run of this build records its namespace: found by another start, it is
  // this process's.
  {
    int error = 0;
    PrintRunFolder run = PrintRunFolder::create(root_, error);
    ASSERT_FALSE(run.empty());
    std::string record;
    std::getline(std::ifstream(fs::path(run.path()) / ".owner"), record);
    EXPECT_EQ(record, boot + " " + self + " " + own_start() + " " + ns);
  }
}

}  // namespace
}  // namespace orvane
