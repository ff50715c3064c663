#pragma once

#include <utility>

#include "result/result.h"

// Propagation: the failure of a Status or Result expression is returned
// as it is from the enclosing function (whose Result may hold another type).
//   ZORVAN_TRY(WriteAll(fd, text));
//   ZORVAN_ASSIGN_OR_RETURN(std::string text, ReadInputFile(path));
#define ZORVAN_TRY(expression)                                \
  do {                                                        \
    auto&& zorvan_try_result = (expression);                  \
    if (!zorvan_try_result) return zorvan_try_result.error(); \
  } while (false)

#define ZORVAN_ASSIGN_OR_RETURN(declaration, expression) \
  ZORVAN_ASSIGN_OR_RETURN_AT(ZORVAN_RESULT_NAME(__LINE__), declaration, expression)
#define ZORVAN_RESULT_NAME(line) ZORVAN_RESULT_NAME_JOINED(line)
#define ZORVAN_RESULT_NAME_JOINED(line) zorvan_result_##line
// A declaration and a name cannot be parenthesised.
// NOLINTBEGIN(bugprone-macro-parentheses)
#define ZORVAN_ASSIGN_OR_RETURN_AT(result, declaration, expression) \
  auto result = (expression);                                       \
  if (!result) return result.error();                               \
  declaration = std::move(result).value()
// NOLINTEND(bugprone-macro-parentheses)
