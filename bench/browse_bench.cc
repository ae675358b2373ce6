// The tree browser's speed on a large index, on the fake terminal of the tests.
//
//   kel_browse_bench open INDEX     reads INDEX, builds and lays out the tree, starts the browser
//                                   and draws its first screen, as kel -g does; prints nothing
//   kel_browse_bench keys INDEX     then times single keys (each with the redraw that follows
//                                   it), RUNS times each (default 7), and prints the median and
//                                   the worst in milliseconds; ONLY=TEXT times only the keys
//                                   whose description holds TEXT
//
// The screen is 50 x 200. The keys start from the leftmost node of the middle row unless said.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "core/linereader.h"
#include "core/paths.h"
#include "fake_terminal.h"
#include "graph/browser.h"
#include "graph/navigate.h"
#include "graph/tree.h"

namespace kel {
namespace {

constexpr ScreenSize kScreen{50, 200};

struct Opened {
  dirtree memory;
  dirnode* root = nullptr;
};

void open(const std::string& index, Opened& o, FakeScreen& screen, BrowserState& s) {
  TreeBuilder builder(o.memory);
  forEachPathLine(index, [&builder](std::string& line) { builder.add(line); });
  o.root = builder.finish(true);
  s = startBrowser(o.root, currentPath(true), true, true, kScreen, true);
  std::string why;
  auto terminal = screen.opener()(why);
  redrawTree(s, *terminal);
  terminal->show();
}

// For the moves that look for a node of the same depth: the node whose upward search is longest
// (the first of its depth that comes latest) and the one whose downward search is longest (the
// last of its depth that comes earliest).
void farthestSearches(dirnode* root, dirnode*& up, dirnode*& down) {
  std::vector<dirnode*> first, last;
  std::vector<long> firstAt, lastAt;
  long at = 0;
  for (dirnode* n = root;; n = nextVisible(n), ++at) {
    const auto d = static_cast<size_t>(dirnodeDepth(n));
    if (d >= first.size()) {
      first.resize(d + 1, nullptr);
      last.resize(d + 1, nullptr);
      firstAt.resize(d + 1, 0);
      lastAt.resize(d + 1, 0);
    }
    if (first[d] == nullptr) first[d] = n, firstAt[d] = at;
    last[d] = n, lastAt[d] = at;
    if (nextVisible(n) == n) break;
  }
  size_t u = 0, w = 0;
  for (size_t d = 1; d < first.size(); ++d) {
    if (firstAt[d] > firstAt[u] && first[d]->up == nullptr) u = d;
    if (last[d]->down == nullptr && (w == 0 || lastAt[d] < lastAt[w])) w = d;
  }
  up = first[u];
  down = last[w];
}

struct Case {
  const char* what;
  std::function<void(BrowserState&)> setUp;  // untimed
  std::string keys;                          // the last one is timed
};

// Milliseconds of processor time this thread has used: the work a key takes, without the time
// the thread waited for a processor on a busy machine.
double cpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

int timeKeys(const std::string& index) {
  const char* runsText = std::getenv("RUNS");
  const int runs = runsText != nullptr ? std::max(1, std::atoi(runsText)) : 7;
  Opened o;
  FakeScreen screen(kScreen.lines, kScreen.columns);
  BrowserState s;
  open(index, o, screen, s);
  std::string why;
  auto terminal = screen.opener()(why);
  dirnode* root = o.root;
  auto middle = [root](BrowserState& b) { b.currentNode = nodeAtRow(root, b.lastRow / 2); };
  dirnode* up = nullptr;
  dirnode* down = nullptr;
  farthestSearches(root, up, down);
  // A node with many children, below the root, to zoom into.
  dirnode* wide = root->subdirs.front();
  auto press = [&](BrowserState& b, const std::string& keys) {
    for (char k : keys) browserKey(b, static_cast<unsigned char>(k), kScreen);
  };
  auto unzoom = [&](BrowserState& b) {
    while (!isEmptyDirnode(b.zoomStack)) b.lastRow = zoomOut(b.currentNode, b.zoomStack);
  };
  // The folds are changed here behind the state's back, so its list of visible nodes is made
  // again (by a search for nothing, untimed), as a fold or zoom key would have it made.
  auto reset = [&](BrowserState& b) {
    b.searchMode = false;
    unzoom(b);
    b.lastRow = unfoldAll(root);
    b.visible.clear();
    press(b, "/#");
    b.searchMode = false;
    middle(b);
  };
  auto afterFold = [&](BrowserState& b) {
    reset(b);
    b.visible.clear();
  };
  const Case cases[] = {
      {"down (j)", reset, "j"},
      {"up (k)", reset, "k"},
      {"right (l)", reset, "l"},
      {"left (h)", reset, "h"},
      {"down, farthest search for its depth",
       [&](BrowserState& b) { reset(b), b.currentNode = down; }, "j"},
      {"up, farthest search for its depth", [&](BrowserState& b) { reset(b), b.currentNode = up; },
       "k"},
      {"last node (G)", reset, "G"},
      {"root (1)", reset, "1"},
      {"end of row (e)", reset, "e"},
      {"page forward (f)", reset, "f"},
      {"page backward (b)", reset, "b"},
      {"half page down (d)", reset, "d"},
      {"fold the root (-)", [&](BrowserState& b) { reset(b), b.currentNode = root; }, "-"},
      {"fold a node in the middle (-)",
       [&](BrowserState& b) { reset(b), b.currentNode = b.currentNode->parent; }, "-"},
      {"unfold a node in the middle (+)",
       [&](BrowserState& b) { reset(b), b.currentNode = b.currentNode->parent, press(b, "-"); },
       "+"},
      {"unfold and go right in the middle (l)",
       [&](BrowserState& b) { reset(b), b.currentNode = b.currentNode->parent, press(b, "-"); },
       "l"},
      {"fold current level in the middle (c)", reset, "c"},
      {"fold subdir level in the middle (C)",
       [&](BrowserState& b) { reset(b), b.currentNode = b.currentNode->parent; }, "C"},
      {"unfold current and sub levels in the middle (y)",
       [&](BrowserState& b) { reset(b), press(b, "w"); }, "y"},
      {"unfold the root (+)",
       [&](BrowserState& b) { reset(b), b.currentNode = root, press(b, "-"); }, "+"},
      {"fold current and sub levels at the root (w)",
       [&](BrowserState& b) { reset(b), b.currentNode = root; }, "w"},
      {"unfold all (r)", [&](BrowserState& b) { reset(b), b.currentNode = root, press(b, "w"); },
       "r"},
      {"search step, forward lap without a match", reset, "/#"},
      {"search step, backward lap without a match", reset, "?#"},
      {"search step, lap after folding a node (-)",
       [&](BrowserState& b) { reset(b), b.currentNode = b.currentNode->parent; }, "-/#"},
      {"search step, lap after unfolding the root (+)",
       [&](BrowserState& b) { reset(b), b.currentNode = root, press(b, "-"); }, "+/#"},
      {"search step, lap after zooming in (z)",
       [&](BrowserState& b) { reset(b), b.currentNode = wide; }, "z/#"},
      // After c, C, w, y, r and Z the list is made again by the first key that needs it.
      {"search step, first lap after the list was dropped", afterFold, "/#"},
      {"same name forward, first lap after the list was dropped", afterFold, "v"},
      {"down, farthest, first after the list was dropped",
       [&](BrowserState& b) { afterFold(b), b.currentNode = down; }, "j"},
      {"search step, forward to a common name", reset, "/s"},
      {"search repeat (n)",
       [&](BrowserState& b) { reset(b), press(b, "/lib"), b.searchMode = false; }, "n"},
      {"same name forward, lap (v)", [&](BrowserState& b) { reset(b), b.currentNode = root; }, "v"},
      {"same name backward, lap (p)", [&](BrowserState& b) { reset(b), b.currentNode = root; },
       "p"},
      {"zoom in below the root (z)", [&](BrowserState& b) { reset(b), b.currentNode = wide; }, "z"},
      {"zoom out to the whole tree (Z)",
       [&](BrowserState& b) { reset(b), b.currentNode = wide, press(b, "z"); }, "Z"},
  };
  const char* only = std::getenv("ONLY");
  double worst = 0;
  const char* worstWhat = "";
  std::printf("%-48s %10s %10s %10s\n", "key", "median ms", "worst ms", "median cpu");
  for (const Case& c : cases) {
    if (only != nullptr && std::string(c.what).find(only) == std::string::npos) continue;
    std::vector<double> times, cpu;
    for (int i = 0; i < runs; ++i) {
      c.setUp(s);
      press(s, c.keys.substr(0, c.keys.size() - 1));
      const double c0 = cpuMs();
      const auto t0 = std::chrono::steady_clock::now();
      browserKey(s, static_cast<unsigned char>(c.keys.back()), kScreen);
      redrawTree(s, *terminal);
      terminal->show();
      const auto t1 = std::chrono::steady_clock::now();
      times.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
      cpu.push_back(cpuMs() - c0);
    }
    const double most = *std::max_element(times.begin(), times.end());
    std::printf("%-48s %10.2f %10.2f %10.2f\n", c.what, median(times), most, median(cpu));
    if (median(times) > worst) worst = median(times), worstWhat = c.what;
  }
  std::printf("slowest key: %s, median %.2f ms\n", worstWhat, worst);
  return 0;
}

}  // namespace
}  // namespace kel

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: kel_browse_bench open|keys INDEX\n", stderr);
    return 2;
  }
  const std::string mode = argv[1];
  if (mode == "open") {
    kel::Opened o;
    kel::FakeScreen screen(kel::kScreen.lines, kel::kScreen.columns);
    kel::BrowserState s;
    kel::open(argv[2], o, screen, s);
    return 0;
  }
  if (mode == "keys") return kel::timeKeys(argv[2]);
  std::fputs("usage: kel_browse_bench open|keys INDEX\n", stderr);
  return 2;
}
