/*
 * Loads libcurl at run time and hands out a table of its functions, so callers reach curl through
 * pointers instead of linked symbols. LoadCurlLibrary runs Open on its first call and keeps the
 * outcome. Open works in a fixed order: open the library, resolve the symbols, run the global
 * initialisation with SSLKEYLOGFILE hidden, then return the table. AllowOnlyHTTPS uses that table
 * on an easy handle made by the caller.
 */
#include "cloud/curl_library.h"

#include <dlfcn.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace zorvan::cloud {
namespace {

constexpr const char* kLibraryName = "libcurl.so.4";

// dlerror's text names the library and what went wrong with it.
std::string LoadFailure() {
  const char* reason = dlerror();
  return "unable to load the HTTP client library: " + std::string(reason != nullptr ? reason : kLibraryName);
}

template <typename Function>
bool Resolve(void* handle, const char* name, Function& target) {
  void* symbol = dlsym(handle, name);
  if (symbol == nullptr) return false;
  // The call will use the type deduced from target, so each pointer must be declared with
  // libcurl's own signature.
  target = reinterpret_cast<Function>(symbol);
  return true;
}

Result<CurlLibrary> Open() {
  // RTLD_NOW makes unresolved dependencies fail here rather than in the middle of a request;
  // RTLD_LOCAL keeps the library's symbols out of later lookups by others.
  void* handle = dlopen(kLibraryName, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) return Error(LoadFailure());
  CurlLibrary library{};
  CURLcode (*global_init)(long) = nullptr;
  // The chain stops at the first missing symbol, so the dlerror text that LoadFailure reads is
  // about that symbol.
  const bool resolved = Resolve(handle, "curl_global_init", global_init) &&
                        Resolve(handle, "curl_easy_init", library.easy_init) &&
                        Resolve(handle, "curl_easy_setopt", library.easy_setopt) &&
                        Resolve(handle, "curl_easy_perform", library.easy_perform) &&
                        Resolve(handle, "curl_easy_getinfo", library.easy_getinfo) &&
                        Resolve(handle, "curl_easy_cleanup", library.easy_cleanup) &&
                        Resolve(handle, "curl_easy_strerror", library.easy_strerror) &&
                        Resolve(handle, "curl_slist_append", library.slist_append) &&
                        Resolve(handle, "curl_slist_free_all", library.slist_free_all);
  if (!resolved) return Error(LoadFailure());
  // The TLS library would write every session's secrets to the file that
  // SSLKEYLOGFILE names, which it opens here; kubectl still gets the variable.
  const char* keyLog = std::getenv("SSLKEYLOGFILE");
  // A copy, because the pointer from getenv may not survive unsetenv. An empty optional means the
  // variable was unset and stays so.
  const std::optional<std::string> savedKeyLog =
      keyLog != nullptr ? std::optional<std::string>(keyLog) : std::nullopt;
  ::unsetenv("SSLKEYLOGFILE");
  const CURLcode initialised = global_init(CURL_GLOBAL_DEFAULT);
  // Restored before the result is examined, so a failed initialisation leaves the environment as
  // it was too.
  if (savedKeyLog) ::setenv("SSLKEYLOGFILE", savedKeyLog->c_str(), 1);
  if (const CURLcode code = initialised; code != CURLE_OK) {
    return Error("unable to initialise the HTTP client library: " + std::string(library.easy_strerror(code)));
  }
  // The library stays loaded until the process ends.
  return library;
}

}  // namespace

bool AllowOnlyHTTPS(const CurlLibrary& curl, CURL* easy) {
  const CURLcode named = curl.easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "https");
  if (named == CURLE_OK) return curl.easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "https") == CURLE_OK;
  // Just an unknown option leads to the older masks; with another error the library knows the
  // option but did not accept it.
  if (named != CURLE_UNKNOWN_OPTION) return false;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  // easy_setopt is variadic and converts nothing, so the value must already be the long that these
  // options read.
  const long https = CURLPROTO_HTTPS;
  return curl.easy_setopt(easy, CURLOPT_PROTOCOLS, https) == CURLE_OK &&
         curl.easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS, https) == CURLE_OK;
#pragma GCC diagnostic pop
}

Result<const CurlLibrary*> LoadCurlLibrary() {
  // Initialised once even when threads race here. A failure is kept as well: later calls return
  // the same error without another attempt.
  static const Result<CurlLibrary> library = Open();
  if (!library) return library.error();
  return &library.value();
}

}  // namespace zorvan::cloud
