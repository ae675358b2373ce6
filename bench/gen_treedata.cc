// Writes a large tree-data file for benchmarks: one directory path per line, in the order a
// depth-first walk of a lived-in disk would list them.
//
//   kel_gen_treedata LINES [NAME [COUNT [SEED]]]
//
// The paths mix the names every disk repeats (src, lib, .git, node_modules), invented words,
// version and hash names, names with spaces, long names and UTF-8 names, about 70 bytes a line.
// NAME (default "wombat") is planted as the last component of COUNT paths (default 5) spread
// evenly over the file, with as many wild relatives ("NAME_old", "NAME-2") before them; no other
// component contains NAME, whatever the letter case, so a search for it has exactly that many
// matches.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace {

const char* const kCommon[] = {
    "src",          "lib",      "include",    "bin",           "build",       "test",
    "tests",        "docs",     "doc",        "assets",        "images",      "img",
    "node_modules", ".git",     "objects",    "refs",          "heads",       "vendor",
    "pkg",          "cmd",      "internal",   "util",          "utils",       "config",
    "scripts",      "data",     "tmp",        "cache",         "share",       "local",
    "man",          "man1",     "examples",   "resources",     "static",      "templates",
    "css",          "js",       "fonts",      "icons",         "locale",      "en",
    "de",           "fr",       "Debug",      "Release",       "x64",         "obj",
    "out",          "dist",     "target",     "classes",       "main",        "java",
    "com",          "org",      "python3.11", "site-packages", "__pycache__", "Downloads",
    "Documents",    "Pictures", "Music",      "Videos",        "Desktop",     "Projects",
    "backup",       "old",      "new",        "archive",       "2019",        "2020",
    "2021",         "2022",     "2023",       "2024",
};

const char* const kSyllables[] = {
    "ka",  "ro",  "mi",  "ten", "sul", "dor", "pex", "ly",  "qua", "nor", "vin", "tra", "gel",
    "fu",  "hon", "ze",  "pri", "cal", "mon", "rit", "es",  "an",  "ul",  "ob",  "ix",  "ser",
    "plo", "dem", "har", "gro", "vel", "kin", "sta", "fen", "lum", "bre", "tos", "nik",
};

const char* const kWords[] = {
    "Photos",  "Invoices", "Reports", "Holiday", "Family",  "Notes",    "Drafts",
    "Final",   "Project",  "Client",  "Budget",  "Scans",   "Receipts", "Recordings",
    "Meeting", "Summer",   "Winter",  "Garden",  "Kitchen", "Taxes",    "Letters",
};

const char* const kUtf8[] = {
    "Café", "Übersicht", "Bücher",       "документы", "фото",     "写真",    "資料",
    "音楽", "ñandú",     "Größe",        "été",       "Ελληνικά", "sồ_sách", "München",
    "Året", "çalışma",   "プロジェクト", "zdjęcia",   "Ärger",    "naïve",   "señal",
};

class Generator {
 public:
  Generator(std::string avoid, uint64_t seed) : avoid_(fold(std::move(avoid))), rng_(seed) {}

  // One component name; never contains the avoided name.
  std::string name() {
    for (;;) {
      std::string n = candidate();
      if (fold(n).find(avoid_) == std::string::npos) return n;
    }
  }

  unsigned pick(unsigned n) { return std::uniform_int_distribution<unsigned>(0, n - 1)(rng_); }
  bool chance(double p) { return std::bernoulli_distribution(p)(rng_); }

 private:
  static std::string fold(std::string s) {
    for (char& c : s)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
  }

  template <size_t N>
  std::string from(const char* const (&list)[N]) {
    return list[pick(N)];
  }

  std::string word() {
    std::string w;
    unsigned parts = 2 + pick(3);
    for (unsigned i = 0; i < parts; ++i) w += from(kSyllables);
    if (chance(0.2)) w[0] = static_cast<char>(w[0] - 'a' + 'A');
    return w;
  }

  std::string candidate() {
    unsigned r = pick(100);
    if (r < 42) return from(kCommon);
    if (r < 70) {
      std::string w = word();
      if (chance(0.3)) {
        w += chance(0.5) ? '-' : '_';
        w += word();
      }
      if (chance(0.15)) {
        w += "-" + std::to_string(pick(20));
        w += "." + std::to_string(pick(10));
      }
      return w;
    }
    if (r < 79) {
      std::string w = from(kWords);
      w += ' ';
      w += from(kWords);
      if (chance(0.5)) w += " " + std::to_string(2000 + pick(25));
      return w;
    }
    if (r < 86) {
      std::string w = from(kUtf8);
      if (chance(0.4)) {
        w += ' ';
        w += from(kUtf8);
      }
      return w;
    }
    if (r < 91) {
      std::string w = word();
      while (w.size() < 40 + pick(50)) {
        w += chance(0.5) ? ' ' : '_';
        w += word();
      }
      return w;
    }
    static const char kHex[] = "0123456789abcdef";
    std::string h;
    unsigned len = chance(0.7) ? 2 : 38;
    for (unsigned i = 0; i < len; ++i) h += kHex[pick(16)];
    return h;
  }

  std::string avoid_;
  std::mt19937_64 rng_;
};

const char* const kRoots[] = {"/home/alice", "/home/bob/work", "/srv/data",
                              "/usr/share",  "/opt",           "/mnt/backup/2023"};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s LINES [NAME [COUNT [SEED]]]\n", argv[0]);
    return 2;
  }
  const long lines = std::atol(argv[1]);
  const std::string planted = argc > 2 ? argv[2] : "wombat";
  const long count = argc > 3 ? std::atol(argv[3]) : 5;
  const uint64_t seed = argc > 4 ? std::strtoull(argv[4], nullptr, 10) : 42;
  if (lines <= 0 || count < 0 || planted.empty()) return 2;

  Generator gen(planted, seed);
  std::string out;
  out.reserve(1 << 20);
  auto flush = [&out]() {
    std::fwrite(out.data(), 1, out.size(), stdout);
    out.clear();
  };

  // The walk: `stack` holds the components below the current root.
  std::string root = kRoots[0];
  std::vector<std::string> stack;
  auto path = [&]() {
    std::string p = root;
    for (const auto& c : stack) p += "/" + c;
    return p;
  };

  const std::vector<std::string> wild = {planted + "_old", planted + "-2"};
  long nextPlant = count > 0 ? lines / (2 * count) : -1;
  long plantedSoFar = 0;
  long wildLeft = count;
  for (long i = 0; i < lines; ++i) {
    if (i == nextPlant && plantedSoFar < count) {
      out += path() + "/" + planted + "\n";
      ++plantedSoFar;
      nextPlant = (2 * plantedSoFar + 1) * lines / (2 * count);
      continue;
    }
    if (wildLeft > 0 && i == nextPlant - 7) {
      out += path() + "/" + wild[static_cast<size_t>(wildLeft) % wild.size()] + "\n";
      --wildLeft;
      continue;
    }
    // Deeper levels are left sooner; a walk finished with a root moves on to another root.
    const size_t depth = stack.size();
    if (depth < 2 || (depth < 9 && gen.chance(0.55))) {
      stack.push_back(gen.name());
    } else {
      size_t up = 1 + gen.pick(static_cast<unsigned>(std::min<size_t>(depth, 4)));
      stack.resize(depth - up);
      if (stack.empty() && gen.chance(0.3)) root = kRoots[gen.pick(std::size(kRoots))];
      stack.push_back(gen.name());
    }
    out += path() + "\n";
    if (out.size() >= (1 << 20)) flush();
  }
  flush();
  return std::fflush(stdout) == 0 ? 0 : 1;
}
