#include "core/linereader.h"

#include <cstdio>
#include <cstring>
#include <vector>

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

}  // namespace

// A line without CR, NUL or excess length is handed over where it lies in the block; other
// lines, and a line that outgrows the block, go through SlowLine.
void forEachLine(InputFile& file, LineSink& sink) {
  constexpr size_t kBlock = 1 << 18;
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
