// The file scope against the paths the kernel really opens: links inside a
// chosen folder, ".." after a link, a home folder that is itself a link.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "atomic_file.h"
#include "config/permissions.h"
#include "safe_path.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;

std::string read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void put(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// base/real-home            the home folder
//   .bashrc, .ssh/id_rsa, .ssh/authorized_keys
//   docs/                   the folder the user chose
//     plain.json, sub/
//     notes.html -> ../.bashrc     keys -> ../.ssh      inner -> sub
//     out -> base/outside/data.json  dangling -> ../.newrc  loop -> loop
// base/home -> real-home    $HOME, a link
// base/outside/data.json
class ScopeTreeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/orvane-scope-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    char* real = realpath(pattern, nullptr);  // /tmp may itself be a link
    base_ = real;
    std::free(real);
    const fs::path home = base_ / "real-home";
    fs::create_directories(home / ".ssh");
    fs::create_directories(home / "docs" / "sub");
    fs::create_directories(base_ / "outside");
    put(home / ".bashrc", "rc");
    put(home / ".ssh" / "id_rsa", "key");
    put(home / ".ssh" / "authorized_keys", "keys");
    put(home / "docs" / "plain.json", "{}");
    put(base_ / "outside" / "data.json", "outside");
    fs::create_symlink("../.bashrc", home / "docs" / "notes.html");
    fs::create_symlink("../.ssh", home / "docs" / "keys");
    fs::create_symlink("sub", home / "docs" / "inner");
    fs::create_symlink(base_ / "outside" / "data.json", home / "docs" / "out");
    fs::create_symlink("../.newrc", home / "docs" / "dangling");
    fs::create_symlink("loop", home / "docs" / "loop");
    fs::create_symlink("real-home", base_ / "home");
  }
  void TearDown() override { fs::remove_all(base_); }

  std::string home() const { return (base_ / "home").string(); }
  std::string real_home() const { return (base_ / "real-home").string(); }

  fs::path base_;
};

TEST_F(ScopeTreeTest, ResolvesAsTheKernelWould) {
  const std::string h = home(), r = real_home();
  struct Case {
    std::string path, resolved;
  };
  const Case cases[] = {
      {h + "/docs/plain.json", r + "/docs/plain.json"},
      {h + "/docs/notes.html", r + "/.bashrc"},
      {h + "/docs/keys/id_rsa", r + "/.ssh/id_rsa"},
      // ".." climbs from where the link led, not from the link's name.
      {h + "/docs/keys/../.bashrc", r + "/.bashrc"},
      {h + "/docs/inner/new.json", r + "/docs/sub/new.json"},
      {h + "/docs/out", (base_ / "outside" / "data.json").string()},
      // A link to nothing yet: writing through it would create its target.
      {h + "/docs/dangling", r + "/.newrc"},
      // The missing part is folded as written, and links after it are still
      // followed once ".." leads back into what exists.
      {h + "/docs/new/../plain.json", r + "/docs/plain.json"},
      {h + "/docs/missing/../keys/id_rsa", r + "/.ssh/id_rsa"},
      {h + "/docs/./sub//a/../b.json", r + "/docs/sub/b.json"},
      {"/../" + r.substr(1) + "/docs", r + "/docs"},
      {"/", "/"},
  };
  for (const Case& c : cases) EXPECT_EQ(resolve_path(c.path), c.resolved) << c.path;
}

TEST_F(ScopeTreeTest, ScopeDecidesOnTheResolvedPath) {
  FsScope scope(home());
  scope.allow(home() + "/docs");
  const std::string h = home(), r = real_home();
  struct Case {
    std::string path;
    bool allowed;
  };
  const Case cases[] = {
      {h + "/docs/plain.json", true},
      {r + "/docs/plain.json", true},  // the same file by its real name
      {h + "/docs/inner/new.json", true},
      {h + "/docs/new/../plain.json", true},
      {h + "/docs/notes.html", false},
      {h + "/docs/keys/id_rsa", false},
      {h + "/docs/keys/authorized_keys", false},
      {h + "/docs/keys/../.bashrc", false},
      {h + "/docs/missing/../keys/id_rsa", false},
      {h + "/docs/dangling", false},
      {h + "/docs/out", false},  // leads outside the chosen folder
      // The real home's dot files, though $HOME names the link.
      {r + "/.bashrc", false},
      {r + "/.ssh/id_rsa", false},
  };
  for (const Case& c : cases) {
    std::string resolved;
    const Decision d = scope.check(c.path, &resolved);
    EXPECT_EQ(d.allowed, c.allowed) << c.path << ": " << d.error;
    if (c.allowed) EXPECT_EQ(resolved, resolve_path(c.path)) << c.path;
  }
  // The refusal names where the path leads.
  EXPECT_NE(scope.check(h + "/docs/notes.html").error.find(r + "/.bashrc"), std::string::npos);
}

TEST_F(ScopeTreeTest, AChosenLinkAllowsItsTargetOnly) {
  FsScope scope(home());
  scope.allow(home() + "/docs/out");  // the dialog returned the link's name
  EXPECT_TRUE(scope.check((base_ / "outside" / "data.json").string()).allowed);
  EXPECT_TRUE(scope.check(home() + "/docs/out").allowed);
  EXPECT_FALSE(scope.check(home() + "/docs/plain.json").allowed);
  scope.allow(home() + "/docs/notes.html");  // chosen, but it is the home's .bashrc
  EXPECT_FALSE(scope.check(home() + "/docs/notes.html").allowed);
}

TEST_F(ScopeTreeTest, WhatWasCheckedIsWhatIsOpened) {
  FsScope scope(home());
  scope.allow(home() + "/docs");
  std::string resolved;
  ASSERT_TRUE(scope.check(home() + "/docs/plain.json", &resolved).allowed);
  std::string text, error;
  ASSERT_TRUE(read_resolved_file(resolved, kMaxReadBytes, text, error)) << error;
  EXPECT_EQ(text, "{}");

  // Swapped for a link after the check: neither read nor write follows it.
  const fs::path plain = fs::path(real_home()) / "docs" / "plain.json";
  fs::remove(plain);
  fs::create_symlink("../.bashrc", plain);
  EXPECT_FALSE(read_resolved_file(resolved, kMaxReadBytes, text, error));
  EXPECT_FALSE(write_file_atomically(resolved, "x", 1, error));
  EXPECT_EQ(read(fs::path(real_home()) / ".bashrc"), "rc");
  EXPECT_TRUE(fs::is_symlink(plain));

  // A folder on the way swapped for a link: refused as well.
  ASSERT_TRUE(scope.check(home() + "/docs/sub/new.json", &resolved).allowed);
  fs::remove(fs::path(real_home()) / "docs" / "sub");
  fs::create_symlink("../.ssh", fs::path(real_home()) / "docs" / "sub");
  EXPECT_FALSE(write_file_atomically(resolved, "x", 1, error));
  EXPECT_FALSE(fs::exists(fs::path(real_home()) / ".ssh" / "new.json"));

  // A link loop is allowed by text but never opened.
  ASSERT_TRUE(scope.check(home() + "/docs/loop", &resolved).allowed);
  EXPECT_FALSE(read_resolved_file(resolved, kMaxReadBytes, text, error));
  EXPECT_FALSE(write_file_atomically(resolved, "x", 1, error));
}

TEST_F(ScopeTreeTest, ReadsOnlyRegularFilesUpToTheLimit) {
  const fs::path docs = fs::path(real_home()) / "docs";
  put(docs / "eleven.txt", "01234567890");
  std::string text, error;
  EXPECT_TRUE(read_resolved_file((docs / "eleven.txt").string(), 11, text, error)) << error;
  EXPECT_EQ(text, "01234567890");
  EXPECT_FALSE(read_resolved_file((docs / "eleven.txt").string(), 10, text, error));
  EXPECT_NE(error.find("too large"), std::string::npos) << error;

  // A pipe would wait for a writer forever; a folder has no text.
  ASSERT_EQ(mkfifo((docs / "pipe").c_str(), 0600), 0);
  EXPECT_FALSE(read_resolved_file((docs / "pipe").string(), kMaxReadBytes, text, error));
  EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;
  EXPECT_FALSE(read_resolved_file(docs.string(), kMaxReadBytes, text, error));
  EXPECT_NE(error.find("folder"), std::string::npos) << error;
}

TEST(OpenUrlNul, TextAfterANulIsNotDropped) {
  const std::string url("https://orvane.app\0.evil.com", 28);
  EXPECT_FALSE(check_open_url(url, {"orvane.app"}).allowed);
  EXPECT_TRUE(check_open_url("https://orvane.app", {"orvane.app"}).allowed);
}

}  // namespace
}  // namespace orvane
