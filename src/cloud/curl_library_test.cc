/*
 * Checks which protocol options AllowOnlyHTTPS sets, and in what order, against a fake
 * easy_setopt, so libcurl need not be loaded. Each case chooses the answer to the named options,
 * clears the record, makes the call and compares both the result and the recorded options. The
 * answer and the record are static because a plain function pointer carries no object.
 */
#include "cloud/curl_library.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <string>
#include <vector>

namespace zorvan::cloud {
namespace {

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
constexpr CURLoption kProtocols = CURLOPT_PROTOCOLS;
constexpr CURLoption kRedirProtocols = CURLOPT_REDIR_PROTOCOLS;
#pragma GCC diagnostic pop

// A libcurl whose easy_setopt records the options it is given and answers
// the named protocol options as the test says.
struct FakeLibrary {
  static inline CURLcode namedAnswer = CURLE_OK;
  static inline std::vector<std::string> calls;

  static CURLcode SetOption(CURL*, CURLoption option, ...) {
    va_list args;
    // CURLoption is passed as libcurl declares it; its values fit an int.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wvarargs"
    va_start(args, option);
#pragma GCC diagnostic pop
    std::string call;
    CURLcode answer = CURLE_OK;
    // The option decides the argument's type: text for the named options, a long for the masks.
    // Reading the wrong type with va_arg is undefined.
    if (option == CURLOPT_PROTOCOLS_STR || option == CURLOPT_REDIR_PROTOCOLS_STR) {
      call = std::string(option == CURLOPT_PROTOCOLS_STR ? "protocols" : "redirects") + "=" +
             va_arg(args, const char*);
      answer = namedAnswer;
    } else {
      const long mask = va_arg(args, long);
      // An unexpected option is recorded as "?", which makes the comparison of calls fail.
      call = std::string(option == kProtocols        ? "protocol mask"
                         : option == kRedirProtocols ? "redirect mask"
                                                     : "?") +
             "=" + std::to_string(mask);
    }
    va_end(args);
    calls.push_back(call);
    return answer;
  }

  static CurlLibrary Table() {
    // The other pointers stay null: code under test that called more than easy_setopt would crash.
    CurlLibrary library{};
    library.easy_setopt = &SetOption;
    return library;
  }
};

TEST(AllowOnlyHTTPS, UsesTheOptionsTheLibraryKnows) {
  struct Case {
    std::string name;
    CURLcode namedAnswer;
    bool allowed;
    std::vector<std::string> calls;
  };
  // The macro is 1 << 1, so the expected entries read "protocol mask=2" and "redirect mask=2".
  const std::string https = std::to_string(CURLPROTO_HTTPS);
  const Case cases[] = {
      {"7.85 and later", CURLE_OK, true, {"protocols=https", "redirects=https"}},
      {"before 7.85",
       CURLE_UNKNOWN_OPTION,
       true,
       {"protocols=https", "protocol mask=" + https, "redirect mask=" + https}},
      {"refused", CURLE_BAD_FUNCTION_ARGUMENT, false, {"protocols=https"}},
  };
  const CurlLibrary library = FakeLibrary::Table();
  for (const Case& c : cases) {
    FakeLibrary::namedAnswer = c.namedAnswer;
    // The record outlives a case, so without this the second case would also see the first one's
    // two calls.
    FakeLibrary::calls.clear();
    EXPECT_EQ(AllowOnlyHTTPS(library, nullptr), c.allowed) << c.name;
    EXPECT_EQ(FakeLibrary::calls, c.calls) << c.name;
  }
}

}  // namespace
}  // namespace zorvan::cloud
