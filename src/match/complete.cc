#include "match/complete.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <unordered_set>

#include "core/linereader.h"
#include "core/platform.h"
#include "match/aliases.h"
#include "match/treedata.h"

namespace kel {

namespace {

// Collects distinct names that begin with the typed text. Most lines of a large index fail the
// prefix test on the first byte of their last component, so that test comes before anything
// else; a name already collected is found in a hash set before the (slower) ban test.
class Completer final : public LineSink {
 public:
  Completer(std::string_view typed, const nameset* banList) : banList_(banList) {
    for (char c : typed) prefix_ += static_cast<char>(foldByte(static_cast<unsigned char>(c)));
  }

  void line(const char* line, size_t n) override {
    const void* slash = ::memrchr(line, '/', n);
    const char* name = slash != nullptr ? static_cast<const char*>(slash) + 1 : line;
    const size_t size = n - static_cast<size_t>(name - line);
    if (size == 0 || !hasPrefix(name, size)) return;
    const std::string_view candidate(name, size);
    if (seen_.count(candidate) != 0) return;
    if (banList_ != nullptr && banList_->size > 0 &&
        matchPathList(std::string(line, n), banList_) >= 0)
      return;
    add(candidate);
  }

  // What every line with a name to collect holds.
  LineKey key() const { return {prefix_, true, true}; }

  void addName(std::string_view name) {
    if (!name.empty() && hasPrefix(name.data(), name.size()) && seen_.count(name) == 0) add(name);
  }

  std::vector<std::string> names() const { return {order_.begin(), order_.end()}; }

 private:
  bool hasPrefix(const char* name, size_t size) const {
    if (size < prefix_.size()) return false;
    for (size_t i = 0; i < prefix_.size(); ++i)
      if (foldByte(static_cast<unsigned char>(name[i])) != static_cast<unsigned char>(prefix_[i]))
        return false;
    return true;
  }

  // Keeps a copy of the name in the arena, whose blocks never move, so the views stay valid.
  void add(std::string_view name) {
    if (blocks_.empty() || blocks_.back().capacity() - blocks_.back().size() < name.size()) {
      blocks_.emplace_back();
      blocks_.back().reserve(std::max(kArenaBlock, name.size()));
    }
    std::string& block = blocks_.back();
    const size_t at = block.size();
    block.append(name);
    const std::string_view kept(block.data() + at, name.size());
    order_.push_back(kept);
    seen_.insert(kept);
  }

  static constexpr size_t kArenaBlock = 1 << 20;
  std::string prefix_;  // folded
  const nameset* banList_;
  std::deque<std::string> blocks_;
  std::vector<std::string_view> order_;
  std::unordered_set<std::string_view> seen_;
};

}  // namespace

std::vector<std::string> completeNames(std::string_view typed,
                                       const std::vector<std::string>& treeFiles,
                                       const std::string& aliasFile, const nameset* banList) {
  Completer completer(typed, banList);
  for (const auto& fileName : treeFiles) {
    auto file = sys().openRead(fileName);
    if (file) forEachLine(*file, static_cast<LineSink&>(completer), completer.key());
  }
  forEachAlias(aliasFile, [&completer](const std::string& alias, const std::string&) {
    completer.addName(alias);
  });
  return completer.names();
}

}  // namespace kel
