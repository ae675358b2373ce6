// Allocation failures injected into the global allocator: each must end in kel's own report.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>

#include "core/text.h"
#include "driver/driver.h"
#include "graph/dirnode.h"
#include "stack/kelstack.h"

namespace {
// Allocations left before the next one fails; negative means never fail.
std::atomic<long> allocationsLeft{-1};
std::atomic<long> allocationsMade{0};

void failAfter(long n) { allocationsLeft = n; }
}  // namespace

void* operator new(std::size_t size) {
  ++allocationsMade;
  if (allocationsLeft.load() >= 0 && allocationsLeft-- == 0) throw std::bad_alloc();
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
// The replacement allocator hands out malloc'ed blocks, so free is its matching release.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
// Over-aligned requests (memory resources make them) fail the same way.
void* operator new(std::size_t size, std::align_val_t align) {
  ++allocationsMade;
  if (allocationsLeft.load() >= 0 && allocationsLeft-- == 0) throw std::bad_alloc();
  const auto a = static_cast<std::size_t>(align);
  if (void* p = std::aligned_alloc(a, (size + a - 1) / a * a)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }

namespace kel {
namespace {

const char* kReport =
    "\a?Kel: error in '%s', no space left for allocation\nKel: Insufficient memory\n";

std::string reportFor(const std::string& op) {
  std::string escaped;
  for (char c : op) {
    if (std::string("()[]{}.*+?^$|\\").find(c) != std::string::npos) escaped += '\\';
    escaped += c;
  }
  char buf[256];
  std::snprintf(buf, sizeof buf, kReport, escaped.c_str());
  return buf;
}

TEST(AllocationFailure, EachRecordOperationReportsItsOwnName) {
  EXPECT_EXIT(
      {
        failAfter(0);
        namesetNew();
      },
      ::testing::ExitedWithCode(1), reportFor("namesetNew()"));
  EXPECT_EXIT(
      {
        auto set = namesetNew();
        failAfter(0);
        setSizeOfNamesetArray(set.get(), 5);
      },
      ::testing::ExitedWithCode(1), reportFor("setSizeOfNamesetArray(n, size)"));
  EXPECT_EXIT(
      {
        failAfter(0);
        textNew("a string longer than any small-string buffer holds");
      },
      ::testing::ExitedWithCode(1), reportFor("textNewSize(size)"));
  EXPECT_EXIT(
      {
        failAfter(0);
        KelStackNew(10);
      },
      ::testing::ExitedWithCode(1), reportFor("KelStackNew()"));
  EXPECT_EXIT(
      {
        auto stack = KelStackNew(10);
        failAfter(0);
        putElementAtKelStackDir("x", 3, stack.get());
      },
      ::testing::ExitedWithCode(1), reportFor("putElementAtKelStackDir(t, position, set)"));
  EXPECT_EXIT(
      {
        dirtree tree;
        failAfter(0);
        dirnodeNew(tree, nullptr, nullptr, nullptr);
      },
      ::testing::ExitedWithCode(1), reportFor("dirnodeNew()"));
}

// Whichever allocation of a whole run fails, the run ends in the report with status 1.
TEST(AllocationFailure, AnyAllocationOfARunEndsInTheReport) {
  ::setenv("KELHOME", "/nonexistent-kel-home", 1);
  ::unsetenv("KELGOFILE");
  char prog[] = "kel";
  char arg[] = "-c";
  char dir[] = "/";
  char* argv[] = {prog, arg, dir, nullptr};
  // A child run without failures tells, by its exit status, how many allocations a run makes
  // in a process in the state every later child starts from.
  long total = -1;
  EXPECT_EXIT(
      {
        long before = allocationsMade;
        kel::runKel(3, argv);
        std::exit(static_cast<int>(std::min(allocationsMade - before, 255L)));
      },
      [&total](int status) {
        total = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return true;
      },
      "");
  ASSERT_GT(total, 5);
  ASSERT_LT(total, 255);
  for (long n = 0; n < total; ++n) {
    EXPECT_EXIT(
        {
          failAfter(n);
          kel::runKel(3, argv);
        },
        ::testing::ExitedWithCode(1),
        "Kel: error in '.*', no space left for allocation\nKel: Insufficient memory\n")
        << "allocation " << n << " of " << total;
  }
}

}  // namespace
}  // namespace kel
