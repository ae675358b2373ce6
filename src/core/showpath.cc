#include "core/showpath.h"

#include <unistd.h>

namespace kel {

namespace {

// 0 not a terminal, 1 a terminal, -1 not asked yet.
int stdoutIsTerminal = -1;
int stderrIsTerminal = -1;

bool ask(std::FILE* stream) { return ::isatty(::fileno(stream)) == 1; }

void octal(std::string& out, unsigned char c) {
  out += '\\';
  out += static_cast<char>('0' + (c >> 6));
  out += static_cast<char>('0' + ((c >> 3) & 7));
  out += static_cast<char>('0' + (c & 7));
}

// The second byte of U+0080 to U+009F in UTF-8.
bool isC1Tail(char c) {
  const auto b = static_cast<unsigned char>(c);
  return b >= 0x80 && b <= 0x9F;
}

}  // namespace

bool onTerminal(std::FILE* stream) {
  int* known = stream == stdout   ? &stdoutIsTerminal
               : stream == stderr ? &stderrIsTerminal
                                  : nullptr;
  if (known == nullptr) return ask(stream);
  if (*known < 0) *known = ask(stream) ? 1 : 0;
  return *known == 1;
}

std::string escapeControls(std::string_view path) {
  // The bytes shown by name, and their names.
  constexpr std::string_view kNamed = "\\\a\b\t\n\v\f\r";
  constexpr std::string_view kNames = "\\abtnvfr";
  std::string out;
  out.reserve(path.size());
  for (size_t i = 0; i < path.size(); ++i) {
    const auto c = static_cast<unsigned char>(path[i]);
    const auto named = kNamed.find(path[i]);
    if (named != std::string_view::npos) {
      out += '\\';
      out += kNames[named];
    } else if (c < 32 || c == 127) {
      octal(out, c);
    } else if (c == 0xC2 && i + 1 < path.size() && isC1Tail(path[i + 1])) {
      octal(out, c);
      octal(out, static_cast<unsigned char>(path[++i]));
    } else {
      out += path[i];
    }
  }
  return out;
}

std::string shownPath(std::string_view path, std::FILE* stream) {
  if (!onTerminal(stream)) return std::string(path);
  return escapeControls(path);
}

}  // namespace kel
