#include "output.h"

#include <algorithm>
#include <cstring>

namespace text_template {
namespace {

// Texts shorter than this are copied: a piece of its own would cost the
// writer more than the copy.
constexpr size_t kShortestReferred = 512;
constexpr size_t kLargestChunk = size_t{8} << 20;

}  // namespace

char* Output::Reserve(size_t length) {
  if (length > free_size_) {
    const size_t size = std::max(length, next_chunk_size_);
    next_chunk_size_ = std::min(next_chunk_size_ * 2, kLargestChunk);
    // Not value-initialised: pages are touched only when written.
    chunks_.emplace_back(new char[size]);
    free_ = chunks_.back().get();
    free_size_ = size;
  }
  return free_;
}

void Output::AppendToNewPiece(std::string_view text) {
  if (text.empty()) return;
  char* at = Reserve(text.size());
  std::memcpy(at, text.data(), text.size());
  pieces_.emplace_back(at, text.size());
  last_piece_open_ = true;
  free_ += text.size();
  free_size_ -= text.size();
  size_ += text.size();
}

void Output::AppendStable(std::string_view text) {
  if (text.size() < kShortestReferred) return Append(text);
  pieces_.push_back(text);
  last_piece_open_ = false;
  size_ += text.size();
}

void Output::AppendTo(std::string& text) const {
  text.reserve(text.size() + size_);
  for (std::string_view piece : pieces_) text.append(piece);
}

}  // namespace text_template
