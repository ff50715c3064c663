#pragma once

#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace text_template {

// Where an execution writes: text collected in chunks that never move, so a
// large output is never copied to grow it and each page is touched once.
// Long texts that stay put for the life of the output (a template's own
// text) are referred to instead of copied; KeepAlive holds their owner.
// The output reads as its pieces, in order.
class Output {
 public:
  Output() = default;
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;
  Output(Output&&) = default;
  Output& operator=(Output&&) = default;

  void Append(std::string_view text) {
    // Most texts extend the last piece within the last chunk.
    if (last_piece_open_ && text.size() <= free_size_) {
      std::memcpy(free_, text.data(), text.size());
      pieces_.back() = std::string_view(pieces_.back().data(), pieces_.back().size() + text.size());
      free_ += text.size();
      free_size_ -= text.size();
      size_ += text.size();
      return;
    }
    AppendToNewPiece(text);
  }
  void Append(char c) { Append(std::string_view(&c, 1)); }
  // text must stay unchanged for as long as this output is read.
  void AppendStable(std::string_view text);
  void KeepAlive(std::shared_ptr<const void> owner) {
    if (owners_.empty() || owners_.back() != owner) owners_.push_back(std::move(owner));
  }

  size_t size() const { return size_; }
  const std::vector<std::string_view>& pieces() const { return pieces_; }
  // Appends the whole output to text, growing it once.
  void AppendTo(std::string& text) const;

 private:
  char* Reserve(size_t length);
  void AppendToNewPiece(std::string_view text);

  std::vector<std::unique_ptr<char[]>> chunks_;
  char* free_ = nullptr;  // the unused end of the last chunk
  size_t free_size_ = 0;
  size_t next_chunk_size_ = size_t{64} << 10;
  std::vector<std::string_view> pieces_;
  bool last_piece_open_ = false;  // the last piece ends in the last chunk's free area
  size_t size_ = 0;
  std::vector<std::shared_ptr<const void>> owners_;
};

}  // namespace text_template
