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
// feed: a longer one is cut to that size, the rest of it up to its line feed
// is dropped, error() tells that it happened, and the lines after it are
// split as usual. Memory stays bounded by the limit whatever the input.
//
// on_line(line, lf_follows) gets each line; lf_follows is true when the
// line's own line feed directly follows it in memory (the line was not
// reassembled and had no carriage return), which lets callers pass runs of
// lines on without copying them. The views are valid only during the call.
class LineSplitter {
 public:
  static constexpr size_t kMaxLineBytes = size_t{64} * 1024;

  template <typename OnLine>
  void Feed(std::string_view chunk, OnLine&& on_line) {
    if (!SkipRestOfCutLine(chunk)) return;
    if (!partial_.empty()) {
      const void* lf = std::memchr(chunk.data(), '\n', chunk.size());
      if (lf == nullptr) {
        partial_.append(chunk);
        CheckPartial(on_line);
        return;
      }
      const size_t end = static_cast<size_t>(static_cast<const char*>(lf) - chunk.data());
      partial_.append(chunk.data(), end);
      chunk.remove_prefix(end + 1);
      if (partial_.size() >= kMaxLineBytes) {
        Cut(partial_, on_line);
      } else {
        on_line(DropCarriageReturn(partial_), false);
      }
      partial_.clear();
    }
    while (!chunk.empty()) {
      const void* lf = std::memchr(chunk.data(), '\n', chunk.size());
      if (lf == nullptr) break;
      const size_t end = static_cast<size_t>(static_cast<const char*>(lf) - chunk.data());
      std::string_view line = chunk.substr(0, end);
      chunk.remove_prefix(end + 1);
      if (end >= kMaxLineBytes) {
        Cut(line, on_line);
      } else if (!line.empty() && line.back() == '\r') {
        on_line(line.substr(0, line.size() - 1), false);
      } else {
        on_line(line, true);
      }
    }
    partial_.append(chunk);
    CheckPartial(on_line);
  }

  // As Feed, for callers that pass every line on unchanged: where the chunk
  // has no carriage return, on_run(lines) gets whole runs of complete lines,
  // each with its line feed, instead of one call per line.
  template <typename OnRun, typename OnLine>
  void FeedRuns(std::string_view chunk, OnRun&& on_run, OnLine&& on_line) {
    if (!SkipRestOfCutLine(chunk)) return;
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
      if (chunk.empty()) return;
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
    chunk.remove_prefix(verified);
    if (chunk.size() >= kMaxLineBytes) {
      Feed(chunk, on_line);  // an over-long line, and what follows it
      return;
    }
    partial_.append(chunk);
  }

  // The end of the stream: hands on the last line if it had no line feed.
  template <typename OnLine>
  void Finish(OnLine&& on_line) {
    if (partial_.empty()) return;
    on_line(DropCarriageReturn(partial_), false);
    partial_.clear();
  }

  // Set once a line has been cut.
  const std::optional<Error>& error() const { return error_; }

 private:
  static std::string_view DropCarriageReturn(std::string_view line) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
  }
  // Drops the rest of a cut line from the front of the chunk; false when the
  // whole chunk was dropped.
  bool SkipRestOfCutLine(std::string_view& chunk) {
    if (!skipping_) return true;
    const void* lf = std::memchr(chunk.data(), '\n', chunk.size());
    if (lf == nullptr) return false;
    chunk.remove_prefix(static_cast<size_t>(static_cast<const char*>(lf) - chunk.data()) + 1);
    skipping_ = false;
    return true;
  }
  template <typename OnLine>
  void CheckPartial(OnLine&& on_line) {
    if (partial_.size() < kMaxLineBytes) return;
    Cut(partial_, on_line);
    partial_.clear();
    skipping_ = true;
  }
  template <typename OnLine>
  void Cut(std::string_view line, OnLine&& on_line) {
    on_line(line.substr(0, kMaxLineBytes - 1), false);
    if (!error_) error_ = Error("bufio.Scanner: token too long");
  }

  std::string partial_;
  bool skipping_ = false;
  std::optional<Error> error_;
};

}  // namespace zorvan::cluster
