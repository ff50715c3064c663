#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zorvan::cluster {

// Narrows a `kubectl get pods -o json` text, piece by piece, before the JSON
// reader sees it: the value of every member that the pod report never reads
// (all but items, metadata.name, metadata.namespace, status.conditions and
// the conditions' type, status and reason) is checked here and handed on cut
// to its last string or number and what follows it, padded with line feeds
// and blanks, so that every later character keeps its line and column and a
// failure after it quotes the same text. A value that this check cannot
// vouch for (one that is malformed, or that the reader might refuse:
// non-ASCII text, \u escapes of surrogates, numbers with an exponent or many
// digits) is handed on unchanged, as is everything after a malformed one;
// the reader then fails on the same character with the same message.
class PodListFilter {
 public:
  // Appends to out what is to be read for the next piece of the text.
  void Feed(std::string_view piece, std::string& out);
  // The end of the text: appends what is still held back.
  void Finish(std::string& out);

 private:
  // What the containers being passed on hold, as far as the report reads it.
  enum class Role : uint8_t { kList, kItems, kItem, kMetadata, kStatus, kConditions, kCondition, kOther };
  enum class Expect : uint8_t { kValue, kKey, kColon, kAfterValue, kEnd };
  struct Frame {
    Role role;
    bool object;
  };

  size_t Pass(std::string_view text, size_t at, std::string& out);
  size_t Skip(std::string_view text, size_t at, std::string& out);
  void StartSkipping();
  void EndSkipping(std::string& out);
  void GiveUp(std::string& out);
  Role RoleOf(char open) const;
  static bool Wanted(Role role, std::string_view key);
  bool Skips() const;

  // Passing on.
  std::vector<Frame> frames_;
  Expect expect_ = Expect::kValue;
  bool in_string_ = false;
  bool escaped_ = false;
  bool in_scalar_ = false;
  bool in_key_ = false;
  std::string key_;
  bool key_escaped_ = false;
  bool given_up_ = false;

  // Skipping one value: its containers, where it stands, and what it looked
  // like (held back until it ends, or passed on when in doubt).
  bool skipping_ = false;
  std::vector<bool> skip_objects_;
  Expect skip_expect_ = Expect::kValue;
  bool skip_key_ = false;
  bool skip_just_opened_ = false;
  enum class Token : uint8_t { kNone, kString, kEscape, kUnicode, kNumber, kLiteral };
  Token token_ = Token::kNone;
  int hex_left_ = 0;
  std::string_view literal_left_;
  uint8_t number_state_ = 0;
  size_t number_length_ = 0;
  bool doubtful_ = false;
  std::string held_;
  size_t last_token_ = 0;  // where its last string or number begins
  std::string opening_;    // the containers open there, as "{", "{\"\":" and "["
};

}  // namespace zorvan::cluster
