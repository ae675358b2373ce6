// Which replacements wait for the disk: tree-data files do, the stack and the hand-off file of a
// jump do not.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/platform.h"
#include "driver/driver.h"
#include "test_platform.h"
#include "test_util.h"

namespace kel {
namespace {

namespace fs = std::filesystem;

// Each file replaced, with how (a file may be replaced more than once in a run).
using Replaced = std::set<std::pair<std::string, Durability>>;

class Durabilities : public TempDir {
 protected:
  void SetUp() override {
    TempDir::SetUp();
    for (const char* d : {"home", "t/zebu", "t/other", "private"}) fs::create_directories(at(d));
    writeWholeFile(at("home/treedata.kel"), at("t") + "\n" + at("t/zebu") + "\n" + at("t/other") +
                                                "\n" + at("t/gone") + "\n");
    Emulation e{.env = std::map<std::string, std::string>{{"KELHOME", at("home")},
                                                          {"KELGOFILE", at("private/go")}}};
    emulated_ = std::make_unique<EmulatedPlatform>(std::move(e));
    faulty_ = std::make_unique<FaultyPlatform>(*emulated_);
    scoped_ = std::make_unique<ScopedPlatform>(*faulty_);
  }
  void TearDown() override {
    scoped_.reset();
    TempDir::TearDown();
  }
  std::string at(const std::string& rel) const { return dir_ + "/" + rel; }
  // What a run of kel with `args` replaced.
  Replaced run(std::vector<std::string> args) {
    faulty_->replacements.clear();
    args.insert(args.begin(), "kel");
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    runKel(static_cast<int>(args.size()), argv.data());
    ::testing::internal::GetCapturedStdout();
    ::testing::internal::GetCapturedStderr();
    return Replaced(faulty_->replacements.begin(), faulty_->replacements.end());
  }
  std::unique_ptr<EmulatedPlatform> emulated_;
  std::unique_ptr<FaultyPlatform> faulty_;
  std::unique_ptr<ScopedPlatform> scoped_;
};

TEST_F(Durabilities, OnlyTreeDataWaitsForTheDisk) {
  const std::string stack = at("home/stack.kel");
  const std::string go = at("private/go");
  const std::string tree = at("home/treedata.kel");
  EXPECT_EQ(run({"zebu"}), (Replaced{{stack, Durability::Unsynced}, {go, Durability::Unsynced}}));
  EXPECT_EQ(readWholeFile(go), at("t/zebu") + "\n");
  EXPECT_EQ(run({"-"}), (Replaced{{stack, Durability::Unsynced}, {go, Durability::Unsynced}}));
  EXPECT_EQ(readWholeFile(go), at("t/zebu") + "\n");
  // A single match that is gone: the index loses it.
  EXPECT_EQ(run({"gone"}), (Replaced{{tree, Durability::Synced}}));
  EXPECT_EQ(run({"-r", at("t/other")}), (Replaced{{tree, Durability::Synced}}));
  EXPECT_EQ(run({"-S", at("t")}), (Replaced{{tree, Durability::Synced}}));
  EXPECT_EQ(readWholeFile(tree), at("t") + "\n" + at("t/zebu") + "\n");
}

}  // namespace
}  // namespace kel
