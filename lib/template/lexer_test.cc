/*
 * Checks Lex by flattening its items into one string and comparing that with an expected text, so
 * a wrong, missing or extra item shows up as a plain string difference. The table test goes
 * through DescribeItem and looks at item order, trimming and error messages, while the second test
 * writes raw type numbers and lines.
 */
#include "template/lexer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace text_template {
namespace {

// Writes "type:text@line" with the type as its number in ItemType, so inserting or reordering
// enumerators changes the expected strings: 19 is kText, 10 is kLeftDelim.
std::string Describe(const std::vector<Item>& items) {
  std::string s;
  for (const Item& item : items) {
    if (!s.empty()) s += ' ';
    s += std::to_string(static_cast<int>(item.type)) + ":";
    s += item.type == ItemType::kError ? std::string_view(item.message) : item.text;
    s += "@" + std::to_string(item.line);
  }
  return s;
}

std::string Types(const std::vector<Item>& items) {
  std::string s;
  for (const Item& item : items) s += DescribeItem(item) + ",";
  return s;
}

// Inputs that fail end in the error message with no EOF after it, because an error item is the
// last one.
TEST(LexerTest, ItemsAndTrimming) {
  struct Case {
    const char* input;
    const char* items;
  };
  const Case cases[] = {
      {"", "EOF,"},
      {"a {{- .X -}} \n b", "\"a\",\"{{\",\".X\",\"}}\",\"b\",EOF,"},
      {"{{/* c */}}x", "\"x\",EOF,"},
      {"{{$x := .A.B | f 1.5 'c' `r` \"s\" nil true}}",
       "\"{{\",\"$x\",\" \",\":=\",\" \",\".A\",\".B\",\" \",\"|\",\" \",\"f\",\" \",\"1.5\",\" "
       "\",\"'c'\",\" \",\"`r`\",\" "
       "\",\"\\\"s\\\"\",\" \",<nil>,\" \",\"true\",\"}}\",EOF,"},
      {"{{if}}{{else}}{{end}}{{range}}{{break}}{{continue}}{{with}}{{define}}{{template}}{{block}}{{.}}",
       "\"{{\",<if>,\"}}\",\"{{\",<else>,\"}}\",\"{{\",<end>,\"}}\",\"{{\",<range>,\"}}\",\"{{\",<break>,\"}}"
       "\",\"{{\","
       "<continue>,\"}}\",\"{{\",<with>,\"}}\",\"{{\",<define>,\"}}\",\"{{\",<template>,\"}}\",\"{{\",<block>"
       ",\"}}\","
       "\"{{\",<.>,\"}}\",EOF,"},
      {"{{1+2i 0x1F -3 1_000}}", "\"{{\",\"1+2i\",\" \",\"0x1F\",\" \",\"-3\",\" \",\"1_000\",\"}}\",EOF,"},
      {"{{\"abc", "\"{{\",unterminated quoted string,"},
      {"{{(", "\"{{\",\"(\",unclosed action,"},
      {"{{)}}", "\"{{\",\")\",unexpected right paren U+0029 ')',"},
      {"{{3x}}", "\"{{\",bad number syntax: \"3x\","},
      {"{{/* x", "unclosed comment,"},
      {"a very long text here{{", "\"a very lon\"...,\"{{\",unclosed action,"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(Types(Lex(c.input)), c.items);
  }
}

TEST(LexerTest, LinesCountFromTheItemStart) {
  std::vector<Item> items = Lex("a\nb{{.X\n}}\nc{{`x\ny`}}{{.Z}}");
  EXPECT_EQ(Describe(items),
            "19:a\nb@1 10:{{@2 8:.X@2 17:\n@2 15:}}@3 19:\nc@3 10:{{@4 14:`x\ny`@4 15:}}@5 10:{{@5 8:.Z@5 "
            "15:}}@5 7:@5");
}

}  // namespace
}  // namespace text_template
