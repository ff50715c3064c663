#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace text_template {

enum class ItemType {
  kError,  // text holds the message
  kBool,
  kChar,  // a printable ASCII character inside an action, e.g. ','
  kCharConstant,
  kComplex,
  kAssign,
  kDeclare,
  kEOF,
  kField,
  kIdentifier,
  kLeftDelim,
  kLeftParen,
  kNumber,
  kPipe,
  kRawString,
  kRightDelim,
  kRightParen,
  kSpace,
  kString,
  kText,
  kVariable,
  // Keywords; kKeyword itself is never produced.
  kKeyword,
  kBlock,
  kBreak,
  kContinue,
  kDot,
  kDefine,
  kElse,
  kEnd,
  kIf,
  kNil,
  kRange,
  kTemplate,
  kWith,
};

struct Item {
  ItemType type;
  size_t pos;             // byte offset in the input
  std::string_view text;  // a view into the input, which must outlive the items
  int line;               // line of the item's start
  std::string message;    // the reason of a kError item
};

// "EOF", the message of an error, "<keyword>" or the quoted text (cut after
// ten characters), as parse errors show a token.
std::string DescribeItem(const Item& item);

// Splits a template into items. Lexing stops at the first error item; the
// last item is always kEOF or kError. The items view into input.
std::vector<Item> Lex(std::string_view input);

}  // namespace text_template
