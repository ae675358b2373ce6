// What the fuzz targets share: a reader that takes a target's parameters from the front of the
// input, data files held in memory (read back in pieces of a chosen size, so that every reader
// meets short reads and lines that straddle them), and the check that ends a run on a broken
// invariant.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "core/platform.h"

namespace kel::fuzz {

// Stops the run, which libFuzzer records as a crash with the input that caused it.
inline void check(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "broken invariant: %s\n", what);
  std::abort();
}

// The input, consumed from the front.
class Input {
 public:
  Input(const uint8_t* data, size_t size) : rest_(reinterpret_cast<const char*>(data), size) {}
  // The next byte, 0 once the input is used up.
  uint8_t byte() {
    if (rest_.empty()) return 0;
    const auto b = static_cast<uint8_t>(rest_.front());
    rest_.remove_prefix(1);
    return b;
  }
  // Up to the next line feed, which is consumed but not returned.
  std::string line() {
    const auto nl = rest_.find('\n');
    std::string out(rest_.substr(0, nl));
    rest_.remove_prefix(nl == std::string_view::npos ? rest_.size() : nl + 1);
    return out;
  }
  std::string rest() const { return std::string(rest_); }

 private:
  std::string_view rest_;
};

// The real platform, except that data files live in `files` and "\\" separates components
// when `backslash` is set. Reads hand out at most `piece` bytes at a time (0: as much as asked
// for).
class MemoryPlatform : public PosixPlatform {
 public:
  using Platform::openAppend;
  using Platform::openRead;
  using Platform::openReplace;

  std::map<std::string, std::string> files;
  size_t piece = 0;
  bool backslash = false;

  bool backslashIsSeparator() override { return backslash; }
  std::unique_ptr<InputFile> openRead(const std::string& path, Refusal* why) override {
    if (why != nullptr) *why = Refusal::None;
    auto it = files.find(path);
    if (it == files.end()) return nullptr;
    return std::make_unique<Reader>(it->second, piece);
  }
  std::unique_ptr<OutputFile> openReplace(const std::string& path, Durability,
                                          Refusal* why) override {
    if (why != nullptr) *why = Refusal::None;
    return std::make_unique<Writer>(files[path], true);
  }
  std::unique_ptr<OutputFile> openAppend(const std::string& path, Refusal* why) override {
    if (why != nullptr) *why = Refusal::None;
    return std::make_unique<Writer>(files[path], false);
  }

 private:
  class Reader : public InputFile {
   public:
    Reader(std::string_view data, size_t piece) : data_(data), piece_(piece) {}
    long read(char* buf, size_t n) override {
      if (piece_ != 0 && n > piece_) n = piece_;
      if (n > data_.size()) n = data_.size();
      data_.copy(buf, n);
      data_.remove_prefix(n);
      return static_cast<long>(n);
    }

   private:
    std::string_view data_;
    size_t piece_;
  };

  class Writer : public OutputFile {
   public:
    Writer(std::string& target, bool replace) : target_(target), replace_(replace) {}
    bool write(std::string_view data) override {
      pending_ += data;
      return true;
    }
    bool commit() override {
      if (replace_) target_.clear();
      target_ += pending_;
      return true;
    }

   private:
    std::string& target_;
    bool replace_;
    std::string pending_;
  };
};

// Defines the entry point that libFuzzer calls; the body that follows gets the input as an
// Input named `in`.
#define KEL_FUZZ_TARGET(in)                                                 \
  void fuzzOne(Input& in);                                                  \
  extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { \
    Input input(data, size);                                                \
    fuzzOne(input);                                                         \
    return 0;                                                               \
  }                                                                         \
  void fuzzOne(Input& in)

}  // namespace kel::fuzz
