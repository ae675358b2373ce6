// Path cleaning on any input, with the platform's separators and with a backslash that also
// separates. The first byte chooses a small buffer size, the rest is the path.
#include <string>

#include "core/paths.h"
#include "core/platform.h"
#include "fuzz_input.h"

namespace kel::fuzz {
namespace {

// The part after a drive prefix, if any.
std::string_view afterDrive(std::string_view path) {
  return hasDrivePrefix(path) ? path.substr(2) : path;
}

void checkCleaned(const std::string& input, size_t size) {
  std::string path = input;
  kel_fixpath(path, size);
  if (size < 2) {
    check(path == input, "a buffer too small for a path leaves it alone");
    return;
  }
  const std::string_view body = afterDrive(input);
  if (body == ".") {
    check(path == input, "\".\" and \"x:.\" stay as they are");
    return;
  }
  check(!path.empty(), "a cleaned path is never empty");
  check(path.size() <= size - 1, "a cleaned path fits its buffer");

  std::string again = path;
  kel_fixpath(again, size);
  check(again == path, "cleaning a cleaned path changes nothing");

  const bool backslash = sys().backslashIsSeparator();
  const std::string_view rest = afterDrive(path);
  for (size_t i = 0; i < rest.size(); ++i) {
    check(!(backslash && rest[i] == '\\'), "no backslash separator is left");
    check(rest[i] != '/' || i + 1 >= rest.size() || rest[i + 1] != '/', "no doubled \"/\"");
  }
  const bool root = rest == "/" || rest == "./" || (hasDrivePrefix(path) && rest.empty());
  check(root || rest.empty() || rest.back() != '/', "no trailing \"/\" except a root's");
  // No "." component, except a leading "./" (or the "." that a buffer of two bytes leaves).
  if (rest == ".") return;
  size_t start = rest.rfind("./", 0) == 0 ? 2 : 0;
  while (start <= rest.size()) {
    size_t end = rest.find('/', start);
    if (end == std::string_view::npos) end = rest.size();
    check(rest.substr(start, end - start) != ".", "no \".\" component");
    start = end + 1;
  }
}

}  // namespace

KEL_FUZZ_TARGET(in) {
  const size_t small = in.byte();
  const std::string path = in.rest();
  MemoryPlatform platform;
  ScopedPlatform scoped(platform);
  for (bool backslash : {false, true}) {
    platform.backslash = backslash;
    checkCleaned(path, DD_MAXDIR);
    checkCleaned(path, small);
  }
}

}  // namespace kel::fuzz
