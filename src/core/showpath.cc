#include "core/showpath.h"

#include <langinfo.h>
#include <locale.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "core/glyphs.h"
#include "core/text.h"

namespace kel {

namespace {

// 0 not a terminal, 1 a terminal, -1 not asked yet.
int stdoutIsTerminal = -1;
int stderrIsTerminal = -1;

bool ask(std::FILE* stream) { return ::isatty(::fileno(stream)) == 1; }

// Whether the locale the user set (LC_ALL, LC_CTYPE, LANG) writes UTF-8; the program's own
// locale is left alone.
bool userLocaleIsUtf8() {
  static const bool utf8 = [] {
    locale_t user = ::newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr));
    if (user == static_cast<locale_t>(nullptr)) return false;
    const bool yes = std::strcmp(::nl_langinfo_l(CODESET, user), "UTF-8") == 0;
    ::freelocale(user);
    return yes;
  }();
  return utf8;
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

std::string shownPath(std::string_view path, std::FILE* stream) {
  if (!onTerminal(stream)) return std::string(path);
  return displayText(path, userLocaleIsUtf8());
}

bool fitsPathBuffer(const std::string& path) {
  if (path.size() <= kMaxPathLength) return true;
  std::fprintf(stderr, "Kel: error: %s is longer than %zu characters, not used.\n",
               shownPath(path, stderr).c_str(), kMaxPathLength);
  return false;
}

}  // namespace kel
