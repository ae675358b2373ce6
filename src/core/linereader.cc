#include "core/linereader.h"

#include <cstdio>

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

}  // namespace kel
