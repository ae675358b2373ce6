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

// The line rule of readLine, taken a block at a time: a physical line, less its carriage returns,
// is cut into pieces of DD_MAXDIR - 1 characters, each reported as too long, and what is left
// over ends the line.
void forEachPathLine(const std::string& fileName, const std::function<void(std::string&)>& use) {
  auto file = sys().openRead(fileName);
  if (!file) return;
  constexpr size_t kLimit = DD_MAXDIR - 1;
  std::string line;
  auto emit = [&line, &use]() {
    if (!line.empty()) {
      kel_fixpath(line, DD_MAXDIR);
      use(line);
    }
    line.clear();
  };
  std::vector<char> block(size_t{1} << 16);
  for (;;) {
    const long n = file->read(block.data(), block.size());
    if (n <= 0) break;
    const char* p = block.data();
    const char* const end = p + n;
    const bool anyCr = std::memchr(p, '\r', static_cast<size_t>(n)) != nullptr;
    while (p < end) {
      const void* hit = std::memchr(p, '\n', static_cast<size_t>(end - p));
      const char* stop = hit != nullptr ? static_cast<const char*>(hit) : end;
      const size_t length = static_cast<size_t>(stop - p);
      if (!anyCr && line.size() + length < kLimit) {
        line.append(p, length);
      } else {
        for (const char* c = p; c < stop; ++c) {
          if (*c == '\r') continue;
          line += *c;
          if (line.size() == kLimit) {
            reportLongLine(DD_MAXDIR);
            emit();
          }
        }
      }
      if (stop == end) break;
      emit();
      p = stop + 1;
    }
  }
  emit();
}

}  // namespace kel
