#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "atomic_file.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;

class AtomicFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/orvane-atomic-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }

  static std::string read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
  static void put(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }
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
  auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = old_limit;
  small.rlim_cur = 1024;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const std::string replacement(8192, 'n');
  std::string error;
  const bool written = write_file_atomically(file, replacement.data(), replacement.size(), error);
  setrlimit(RLIMIT_FSIZE, &old_limit);
  std::signal(SIGXFSZ, old_handler);
  EXPECT_FALSE(written);
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(read(file), original);
  EXPECT_EQ(entries(), 1u) << "the temporary file must be removed";
}

TEST_F(AtomicFileTest, refusesAFolderAndAMissingParent) {
  std::string error;
  fs::create_directory(dir_ / "folder");
  EXPECT_FALSE(write_file_atomically(dir_ / "folder", "x", 1, error));
  EXPECT_TRUE(fs::is_directory(dir_ / "folder"));
  error.clear();
  EXPECT_FALSE(write_file_atomically(dir_ / "missing" / "file.json", "x", 1, error));
  EXPECT_FALSE(error.empty());
}

TEST_F(AtomicFileTest, keepsPermissionsAndSymbolicLinks) {
  const fs::path file = dir_ / "real.json";
  const fs::path link = dir_ / "link.json";
  put(file, "old");
  ASSERT_EQ(chmod(file.c_str(), 0640), 0);
  fs::create_symlink(file, link);
  std::string error;
  ASSERT_TRUE(write_file_atomically(link, "new", 3, error)) << error;
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(read(file), "new");
  struct stat info;
  ASSERT_EQ(stat(file.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
}

}  // namespace
}  // namespace orvane
