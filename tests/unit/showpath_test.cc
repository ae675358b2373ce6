/*
 * Checks escapeControls against a table: named C0 controls become letter escapes, other controls,
 * DEL and UTF-8 C1 controls become three-digit octal escapes per byte, a backslash is doubled, and
 * other bytes, even a lone or cut-off UTF-8 byte, pass unchanged.
 */
#include "core/showpath.h"

#include <gtest/gtest.h>

#include <string>

namespace kel {
namespace {

TEST(EscapeControls, Table) {
  const std::pair<std::string, std::string> cases[] = {
      {"/plain/path with spaces", "/plain/path with spaces"},
      {"\a\b\t\n\v\f\r", "\\a\\b\\t\\n\\v\\f\\r"},
      {"esc\033]0;title\a", "esc\\033]0;title\\a"},
      {std::string("nul\0x", 5), "nul\\000x"},
      {"\x01\x1f\x7f", "\\001\\037\\177"},
      {"back\\slash", "back\\\\slash"},
      // UTF-8: letters stay, the C1 controls U+0080..U+009F go escaped.
      {"caf\xc3\xa9 \xc5\x9b", "caf\xc3\xa9 \xc5\x9b"},
      {"\xc2\x9b"
       "2J\xc2\x80",
       "\\302\\2332J\\302\\200"},
      {"nbsp\xc2\xa0", "nbsp\xc2\xa0"},
      {"lone\x9b and cut \xc2", "lone\x9b and cut \xc2"},
  };
  // Each failure also prints its input, so the failing row can be found.
  for (const auto& [in, out] : cases) EXPECT_EQ(escapeControls(in), out) << in;
}

}  // namespace
}  // namespace kel
