#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "result/result.h"

namespace zorvan::cluster {

// Cuts a byte stream into lines as it arrives. A line ends at a line feed;
// a carriage return just before it is dropped; a last line without a line
// feed still counts. A line may take at most kMaxLineBytes including its line
// feed: a longer one stops the splitter with an error and everything after it
// is discarded.
//
// on_line(line, lf_follows) gets each line; lf_follows is true when the
// line's own line feed directly follows it in memory (the line was not
// reassembled and had no carriage return), which lets callers pass runs of
// lines on without copying them. The views are valid only during the call.
class LineSplitter {
 public:
  static constexpr size_t kMaxLineBytes = 64 * 1024;

  template <typename OnLine>
  void Feed(std::string_view chunk, OnLine&& on_line) {
    if (error_) return;
    if (!partial_.empty()) {
      const void* lf = std::memchr(chunk.data(), '\n', chunk.size());
      if (lf == nullptr) {
        partial_.append(chunk);
        CheckPartial();
        return;
      }
      const size_t end = static_cast<size_t>(static_cast<const char*>(lf) - chunk.data());
      partial_.append(chunk.data(), end);
      if (partial_.size() >= kMaxLineBytes) {
        Fail();
        return;
      }
      on_line(DropCarriageReturn(partial_), false);
      partial_.clear();
      chunk.remove_prefix(end + 1);
    }
    while (!chunk.empty()) {
      const void* lf = std::memchr(chunk.data(), '\n', chunk.size());
      if (lf == nullptr) break;
      const size_t end = static_cast<size_t>(static_cast<const char*>(lf) - chunk.data());
      if (end >= kMaxLineBytes) {
        Fail();
        return;
      }
      std::string_view line = chunk.substr(0, end);
      if (!line.empty() && line.back() == '\r') {
        on_line(line.substr(0, line.size() - 1), false);
      } else {
        on_line(line, true);
      }
      chunk.remove_prefix(end + 1);
    }
    partial_.append(chunk);
    CheckPartial();
  }

  // As Feed, for callers that pass every line on unchanged: where the chunk
  // has no carriage return, on_run(lines) gets whole runs of complete lines,
  // each with its line feed, instead of one call per line.
  template <typename OnRun, typename OnLine>
  void FeedRuns(std::string_view chunk, OnRun&& on_run, OnLine&& on_line) {
    if (error_) return;
    if (std::memchr(chunk.data(), '\r', chunk.size()) != nullptr) {
      Feed(chunk, on_line);
      return;
    }
    if (!partial_.empty()) {
      const void* lf = std::memchr(chunk.data(), '\n', chunk.size());
      const size_t end =
          lf == nullptr ? chunk.size() : static_cast<size_t>(static_cast<const char*>(lf) - chunk.data()) + 1;
      Feed(chunk.substr(0, end), on_line);
      chunk.remove_prefix(end);
      if (error_ || chunk.empty()) return;
    }
    // Each line is shorter than the limit when every stretch of kMaxLineBytes
    // bytes after a line's start holds a line feed; jump from the last one.
    size_t verified = 0;
    while (verified < chunk.size()) {
      const size_t window = std::min(kMaxLineBytes, chunk.size() - verified);
      const void* lf = ::memrchr(chunk.data() + verified, '\n', window);
      if (lf == nullptr) break;
      verified = static_cast<size_t>(static_cast<const char*>(lf) - chunk.data()) + 1;
    }
    if (verified > 0) on_run(chunk.substr(0, verified));
    partial_.append(chunk.substr(verified));
    CheckPartial();
  }

  // The end of the stream: hands on the last line if it had no line feed.
  template <typename OnLine>
  void Finish(OnLine&& on_line) {
    if (error_ || partial_.empty()) return;
    on_line(DropCarriageReturn(partial_), false);
    partial_.clear();
  }

  const std::optional<Error>& error() const { return error_; }

 private:
  static std::string_view DropCarriageReturn(std::string_view line) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
  }
  void CheckPartial() {
    if (partial_.size() >= kMaxLineBytes) Fail();
  }
  void Fail() {
    error_ = Error("bufio.Scanner: token too long");
    partial_.clear();
    partial_.shrink_to_fit();
  }

  std::string partial_;
  std::optional<Error> error_;
};

}  // namespace zorvan::cluster
