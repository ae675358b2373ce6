// Helpers the tests share: a private temporary directory per test, whole-file reading and
// writing, and a nameset as plain strings.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "core/text.h"

namespace kel {

// The bytes of the file at `path`; "" when it cannot be read.
inline std::string readWholeFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

// Makes the file at `path` hold exactly `content`. Failure goes unreported; a test that
// depends on the file sees it when it reads it back.
inline void writeWholeFile(const std::filesystem::path& path, const std::string& content) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
}

// The slots of `set` in order, an empty slot as "<empty slot>".
inline std::vector<std::string> pathsOf(const nameset& set) {
  std::vector<std::string> out;
  for (const auto& slot : set.array) out.push_back(slot.value_or("<empty slot>"));
  return out;
}

// A new, empty temporary directory, symbolic links in its path resolved; empty on failure.
inline std::filesystem::path makeTempDir() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "kel-test-XXXXXX").string();
  if (::mkdtemp(tmpl.data()) == nullptr) return {};
  return std::filesystem::canonical(tmpl);
}

// Removes `root` with everything in it, even parts made unreadable or unwritable. Never throws;
// what cannot be removed is left behind.
inline void removeTempDir(const std::filesystem::path& root) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (root.empty()) return;
  fs::permissions(root, fs::perms::owner_all, fs::perm_options::add, ec);
  for (auto it = fs::recursive_directory_iterator(
           root, fs::directory_options::skip_permission_denied, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    std::error_code kindError;
    if (it->is_directory(kindError) && !it->is_symlink(kindError))
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, kindError);
  }
  fs::remove_all(root, ec);
}

// Gives each test a fresh directory of its own (see makeTempDir). The current directory is put
// back after the test, and the directory is removed as removeTempDir removes it.
class TempDir : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = makeTempDir();
    ASSERT_FALSE(root_.empty());
    dir_ = root_.string();
    saved_ = std::filesystem::current_path();
  }

  void TearDown() override {
    std::error_code ec;
    if (!saved_.empty()) std::filesystem::current_path(saved_, ec);
    removeTempDir(root_);
  }

  // Writes `content` to the file `name` in the directory; returns the file's path.
  std::string write(const std::string& name, const std::string& content) const {
    std::string path = dir_ + "/" + name;
    writeWholeFile(path, content);
    return path;
  }

  // The directory, as a path and as text.
  std::filesystem::path root_;
  std::string dir_;

 private:
  std::filesystem::path saved_;
};

}  // namespace kel
