#include "host_error.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "atomic_file.h"
#include "safe_path.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;

TEST(HostError, TheCodeAndWordsComeBackAsSent) {
  const HostError cases[] = {
      {error_code::kTooLarge, "failed to read /tmp/a.json: the file is too large to open (the limit is 64 MB)"},
      {error_code::kNoSpace, "quotes \" and \\ backslashes, a tab\t, a line\nbreak, <script> and é ✓"},
      {error_code::kFailed, ""},
  };
  for (const HostError& error : cases) {
    const auto back = read_coded_error(coded_error_text(error));
    ASSERT_TRUE(back) << coded_error_text(error);
    EXPECT_EQ(back->code, error.code);
    EXPECT_EQ(back->message, error.message);
  }
  EXPECT_FALSE(read_coded_error("failed to read /tmp/a.json"));
  EXPECT_FALSE(read_coded_error("orvane-error:{\"code\":\"x\""));
}

TEST(HostError, SystemFailuresHaveTheCodeThePageDecidesOn) {
  const std::pair<int, const char*> cases[] = {
      {ENOENT, error_code::kNotFound},  {ENOTDIR, error_code::kNotAFolder}, {EACCES, error_code::kNoPermission},
      {EPERM, error_code::kNoPermission}, {EROFS, error_code::kReadOnly}, {ENOSPC, error_code::kNoSpace},
      {EDQUOT, error_code::kNoSpace},    {EIO, error_code::kFailed},
  };
  for (const auto& [number, code] : cases) EXPECT_STREQ(code_for_errno(number), code) << number;
}

class FileErrorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/orvane-error-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = fs::path(pattern);
  }
  void TearDown() override {
    fs::permissions(dir_, fs::perms::owner_all);
    fs::remove_all(dir_);
  }
  fs::path dir_;
};

TEST_F(FileErrorTest, AReadSaysWhyByCode) {
  std::ofstream(dir_ / "eleven.txt") << "01234567890";
  std::string text;
  HostError error;
  EXPECT_FALSE(read_resolved_file((dir_ / "missing.csv").string(), 100, text, error));
  EXPECT_EQ(error.code, error_code::kNotFound) << error.message;
  EXPECT_FALSE(read_resolved_file((dir_ / "eleven.txt").string(), 10, text, error));
  EXPECT_EQ(error.code, error_code::kTooLarge) << error.message;
  EXPECT_FALSE(read_resolved_file(dir_.string(), 100, text, error));
  EXPECT_EQ(error.code, error_code::kNotAFile) << error.message;
  if (geteuid() != 0) {  // root reads whatever the mode says
    chmod((dir_ / "eleven.txt").c_str(), 0);
    EXPECT_FALSE(read_resolved_file((dir_ / "eleven.txt").string(), 100, text, error));
    EXPECT_EQ(error.code, error_code::kNoPermission) << error.message;
  }
}

TEST_F(FileErrorTest, AWriteIntoAMissingFolderSaysSo) {
  HostError error;
  EXPECT_FALSE(write_file_atomically((dir_ / "gone" / "a.json").string(), "x", 1, error));
  EXPECT_EQ(error.code, error_code::kNotFound) << error.message;
}

}  // namespace
}  // namespace orvane
