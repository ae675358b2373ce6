#include "core/linereader.h"

#include <cstdio>
#include <cstring>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "core/paths.h"
#include "core/text.h"

namespace kel {

LineReader::LineReader(std::unique_ptr<InputFile> file)
    : file_(std::move(file)), buf_(1 << 16, '\0') {}

int LineReader::refill() {
  if (eof_ || !file_) {
    eof_ = true;
    return -1;
  }
  long n = file_->read(buf_.data(), buf_.size());
  if (n <= 0) {
    eof_ = true;
    return -1;
  }
  len_ = static_cast<size_t>(n);
  pos_ = 1;
  return static_cast<unsigned char>(buf_[0]);
}

void reportLongLine(int size) {
  std::fprintf(stderr, "Kel: error: line too long ( > %d). Fix: increase DD_MAXDIR.\n", size - 1);
}

int readLine(std::string& buffer, int size, LineReader& stream) {
  buffer.clear();
  for (;;) {
    if (static_cast<int>(buffer.size()) >= size - 1) {
      reportLongLine(size);
      break;
    }
    int c = stream.get();
    if (c < 0 || c == '\n') break;
    if (c == '\r') continue;
    buffer += static_cast<char>(c);
  }
  return static_cast<int>(buffer.size());
}

void skipRestOfLine(LineReader& stream) {
  int c;
  do c = stream.get();
  while (c >= 0 && c != '\n');
}

namespace {

// The first c in [p, end), or end.
const char* find(const char* p, const char* end, char c) {
  const void* hit = std::memchr(p, c, static_cast<size_t>(end - p));
  return hit != nullptr ? static_cast<const char*>(hit) : end;
}

// The line rule taken a byte at a time: for the few lines that hold a CR or a NUL byte or run
// past kMaxPathLength characters. A piece of kMaxPathLength characters is cut off as a line of its
// own with the line-too-long message; a line is used up to its first NUL byte, as a C string would
// be.
class SlowLine {
 public:
  explicit SlowLine(LineSink& sink) : sink_(sink) { piece_.reserve(kMaxPathLength); }
  void feed(const char* p, const char* end) {
    for (; p < end; ++p) {
      if (*p == '\r') continue;
      piece_ += *p;
      if (piece_.size() == kMaxPathLength) {
        reportLongLine(DD_MAXDIR);
        endLine();
      }
    }
  }
  void endLine() {
    const char* begin = piece_.data();
    sink_.line(begin, static_cast<size_t>(find(begin, begin + piece_.size(), '\0') - begin));
    piece_.clear();
  }

 private:
  LineSink& sink_;
  std::string piece_;
};

// Finds the lines of a block that hold a key. The places where the key's first and last bytes
// stand at the right distance are found sixteen at a time where SSE2 is at hand, one at a time
// elsewhere; each is then compared byte by byte.
class KeyFinder {
 public:
  explicit KeyFinder(const LineKey& key) : fold_(key.fold), componentStart_(key.componentStart) {
    for (char c : key.text)
      text_ += fold_ ? static_cast<char>(foldByte(static_cast<unsigned char>(c))) : c;
    // No line holds a line break or a NUL byte, nor a CR once the line rule has dropped it: such
    // a key is not searched for, and every line is handed over.
    if (text_.empty() || text_.find_first_of(std::string_view("\n\r\0", 3)) != std::string::npos) {
      text_.clear();
      return;
    }
    first_ = static_cast<unsigned char>(text_.front());
    last_ = static_cast<unsigned char>(text_.back());
    firstMask_ = caseBit(first_);
    lastMask_ = caseBit(last_);
  }

  // False when every line must be handed over.
  bool usable() const { return !text_.empty(); }

  // Hands each line of [p, end) that holds the key to `sink`. [p, end) holds whole lines, each
  // ended by a line feed, without CRs, NUL bytes or lines past kMaxPathLength characters.
  void lines(const char* p, const char* end, LineSink& sink) const {
    const char* from = p;
    for (;;) {
      const char* at = next(from, end);
      if (at == end) return;
      const void* before = ::memrchr(from, '\n', static_cast<size_t>(at - from));
      const char* begin = before != nullptr ? static_cast<const char*>(before) + 1 : from;
      const char* nl = find(at, end, '\n');
      sink.line(begin, static_cast<size_t>(nl - begin));
      from = nl + 1;
    }
  }

 private:
  // The bit that tells the cases of an ASCII letter apart, when letters are folded.
  unsigned char caseBit(unsigned char c) const { return fold_ && c >= 'a' && c <= 'z' ? 0x20 : 0; }

  bool holdsAt(const char* at) const {
    for (size_t i = 0; i < text_.size(); ++i) {
      unsigned char c = static_cast<unsigned char>(at[i]);
      if (fold_) c = foldByte(c);
      if (c != static_cast<unsigned char>(text_[i])) return false;
    }
    return true;
  }

  // Whether a place after the start of a line may hold the key.
  bool placeFits(const char* at) const {
    return !componentStart_ || at[-1] == '/' || at[-1] == '\n';
  }

  // The first place at or after `from`, a line start, where the whole key stands before `end`,
  // or `end`.
  const char* next(const char* from, const char* end) const {
    const size_t size = text_.size();
    if (static_cast<size_t>(end - from) < size) return end;
    const char* const lastStart = end - size;
    if (holdsAt(from)) return from;
    const char* at = from + 1;
#ifdef __SSE2__
    // The place it stops at is tried again below.
    at = componentStart_ ? nextInBulk<true>(at, lastStart) : nextInBulk<false>(at, lastStart);
#endif
    for (; at <= lastStart; ++at)
      if ((static_cast<unsigned char>(*at) | firstMask_) == first_ && placeFits(at) && holdsAt(at))
        return at;
    return end;
  }

#ifdef __SSE2__
  // Tries sixteen places at once, from `at` (not a line start) while the last of them still
  // leaves room for the key: the first place that holds it, or where to go on one at a time.
  template <bool kComponentStart>
  const char* nextInBulk(const char* at, const char* lastStart) const {
    const size_t size = text_.size();
    const __m128i first = _mm_set1_epi8(static_cast<char>(first_));
    const __m128i last = _mm_set1_epi8(static_cast<char>(last_));
    const __m128i firstMask = _mm_set1_epi8(static_cast<char>(firstMask_));
    const __m128i lastMask = _mm_set1_epi8(static_cast<char>(lastMask_));
    const __m128i slash = _mm_set1_epi8('/');
    const __m128i newline = _mm_set1_epi8('\n');
    while (lastStart - at >= 15) {
      const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + size - 1));
      __m128i hits = _mm_and_si128(_mm_cmpeq_epi8(_mm_or_si128(a, firstMask), first),
                                   _mm_cmpeq_epi8(_mm_or_si128(b, lastMask), last));
      if constexpr (kComponentStart) {
        const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at - 1));
        hits = _mm_and_si128(
            hits, _mm_or_si128(_mm_cmpeq_epi8(before, slash), _mm_cmpeq_epi8(before, newline)));
      }
      for (unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(hits)); mask != 0;
           mask &= mask - 1) {
        const char* place = at + __builtin_ctz(mask);
        if (holdsAt(place)) return place;
      }
      at += 16;
    }
    return at;
  }
#endif

  std::string text_;
  bool fold_;
  bool componentStart_;
  unsigned char first_ = 0;
  unsigned char last_ = 0;
  unsigned char firstMask_ = 0;
  unsigned char lastMask_ = 0;
};

// Whether every line of [p, end), whole lines each ended by a line feed, is shorter than
// kMaxPathLength characters. Rather than visiting each line, it steps from a line start to the
// last line feed within the next kMaxPathLength bytes: without one, the line there is too long.
bool linesAreShort(const char* p, const char* end) {
  while (static_cast<size_t>(end - p) > kMaxPathLength) {
    const void* nl = ::memrchr(p, '\n', kMaxPathLength);
    if (nl == nullptr) return false;
    p = static_cast<const char*>(nl) + 1;
  }
  return true;
}

}  // namespace

void forEachLine(InputFile& file, LineSink& sink) { forEachLine(file, sink, LineKey{}); }

// A line without CR, NUL or excess length is handed over where it lies in the block; other
// lines, and a line that outgrows the block, go through SlowLine. With a key, a block of such
// lines is searched for it as a whole.
void forEachLine(InputFile& file, LineSink& sink, const LineKey& key) {
  constexpr size_t kBlock = 1 << 18;
  const KeyFinder finder(key);
  std::vector<char> buf(kBlock);
  SlowLine slow(sink);
  size_t filled = 0;
  bool inSlowLine = false;  // the line at the front of the block began in an earlier one
  for (;;) {
    const long n = file.read(buf.data() + filled, kBlock - filled);
    const bool atEnd = n <= 0;
    if (!atEnd) filled += static_cast<size_t>(n);
    const char* p = buf.data();
    const char* const stop = p + filled;
    const char* nextCr = find(p, stop, '\r');
    const char* nextNul = find(p, stop, '\0');
    if (finder.usable() && !inSlowLine) {
      const void* lastNl = ::memrchr(p, '\n', filled);
      const char* end = lastNl != nullptr ? static_cast<const char*>(lastNl) + 1 : p;
      if (end > p && nextCr >= end && nextNul >= end && linesAreShort(p, end)) {
        finder.lines(p, end, sink);
        p = end;
      }
    }
    for (;;) {
      const char* nl = find(p, stop, '\n');
      if (nl == stop) break;
      // A CR right before the line feed, the only one in the line, is simply left off.
      const char* e = (nl > p && nextCr == nl - 1) ? nl - 1 : nl;
      if (!inSlowLine && nextCr >= e && nextNul > nl &&
          static_cast<size_t>(e - p) < kMaxPathLength) {
        sink.line(p, static_cast<size_t>(e - p));
      } else {
        slow.feed(p, nl);
        slow.endLine();
        inSlowLine = false;
      }
      p = nl + 1;
      if (nextCr < p) nextCr = find(p, stop, '\r');
      if (nextNul < p) nextNul = find(p, stop, '\0');
    }
    if (atEnd) {
      // The last line, or the empty line after a closing line feed.
      slow.feed(p, stop);
      slow.endLine();
      return;
    }
    const size_t rest = static_cast<size_t>(stop - p);
    if (inSlowLine || rest >= kMaxPathLength) {
      slow.feed(p, stop);
      inSlowLine = true;
      filled = 0;
    } else {
      std::memmove(buf.data(), p, rest);
      filled = rest;
    }
  }
}

void forEachPathLine(const std::string& fileName, const std::function<void(std::string&)>& use) {
  auto file = sys().openRead(fileName);
  if (!file) return;
  std::string path;
  forEachLine(*file, [&path, &use](const char* line, size_t n) {
    if (n == 0) return;
    path.assign(line, n);
    kel_fixpath(path, DD_MAXDIR);
    use(path);
  });
}

}  // namespace kel
