// The line reader of velmoras-draw.
#include "draw/input.h"

#include <cerrno>

namespace velmoras::draw {

// Bytes go from the file into block_, are viewed through bytes_, and are cut into lines by Next,
// which calls Fill only once the view is empty. afterCr_ outlives both the call and the block, so
// a CR LF split between two blocks still ends one line. After the end, an error or the size bound,
// Fill adds nothing.
bool LineReader::Fill() {
  if (file_ == nullptr || tooLarge_ || readError_ != 0)
    return false;
  block_.resize(65536);
  const std::size_t n = std::fread(block_.data(), 1, block_.size(), file_);
  if (n == 0) {
    if (std::ferror(file_))
      readError_ = errno != 0 ? errno : EIO;
    return false;
  }
  block_.resize(n);
  total_ += n;
  if (total_ > kLargestInput) {
    tooLarge_ = true;
    return false;
  }
  bytes_ = block_;
  return true;
}

std::optional<std::string> LineReader::Next() {
  if (tooLarge_)
    return std::nullopt;
  std::string line;
  bool any = false;  // a byte of this line (or its end) was seen
  for (;;) {
    if (bytes_.empty() && !Fill())
      break;
    if (afterCr_) {
      afterCr_ = false;
      if (bytes_.front() == '\n') {
        bytes_.remove_prefix(1);
        continue;
      }
    }
    const std::size_t end = bytes_.find_first_of("\r\n");
    if (end == std::string_view::npos) {
      line.append(bytes_);
      bytes_ = {};
      any = true;
      continue;
    }
    line.append(bytes_.substr(0, end));
    afterCr_ = bytes_[end] == '\r';
    bytes_.remove_prefix(end + 1);
    return line;
  }
  // An unended last line is given only at a clean end; after an error its bytes are dropped.
  if (tooLarge_ || readError_ != 0 || !any)
    return std::nullopt;
  return line;
}

}  // namespace velmoras::draw
