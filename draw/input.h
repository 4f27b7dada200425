// The input of velmoras-draw as lines, read from a file only as far as the reader asks for them, and
// never more than the largest dialogue velmoras can have: endless input ends in bounded memory.
#pragma once

#include <cstddef>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

namespace velmoras::draw {

// The most answers a complete dialogue takes: the number of areas, then for each of at most 32767
// areas its node count and weight, and X and Y for each of at most 32767 node slots.
inline constexpr std::size_t kMostAnswers = 1 + 2 * 32767 + 2 * 32767;
// The most bytes of such a dialogue's transcript: each answer's line (255 characters the program
// keeps, then its line end) under a question line of at most 32 bytes, and the results.
inline constexpr std::size_t kLargestInput = kMostAnswers * (32 + 2 + 255 + 2) + 4096;
// The most lines such a transcript holds: a question and a prompt for each answer, and the rest.
inline constexpr std::size_t kMostLines = 2 * kMostAnswers + 64;

// Lines ended by CR, LF or CR LF; a line end at the very end opens no further line.
class LineReader {
 public:
  explicit LineReader(std::FILE* file) : file_(file) {}     // read as asked, in blocks
  explicit LineReader(std::string_view bytes)  // bytes held in memory
      : bytes_(bytes), tooLarge_(bytes.size() > kLargestInput) {}

  // The next line, without its end; nothing at the end of the input, after a read error, or once
  // more than kLargestInput bytes have been read (TooLarge).
  std::optional<std::string> Next();

  bool TooLarge() const { return tooLarge_; }
  // The errno of a failed read, or 0.
  int ReadError() const { return readError_; }

 private:
  bool Fill();  // more bytes into bytes_; false at the end, after an error or over the bound

  std::FILE* file_ = nullptr;
  std::string block_;        // the last block read from file_
  std::string_view bytes_;   // what is left of the bytes not yet split into lines
  bool tooLarge_ = false;
  std::size_t total_ = 0;    // bytes read from file_ so far
  bool afterCr_ = false;     // the last line ended with CR: an LF first is its line end's rest
  int readError_ = 0;
};

}  // namespace velmoras::draw
