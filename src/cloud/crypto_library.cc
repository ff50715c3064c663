#include "cloud/crypto_library.h"

#include <dlfcn.h>

namespace zorvan::cloud {
namespace {

constexpr const char* kLibraryName = "libcrypto.so.3";

std::string LoadFailure() {
  const char* reason = dlerror();
  return "unable to load the cryptography library: " + std::string(reason != nullptr ? reason : kLibraryName);
}

Result<CryptoLibrary> Open() {
  void* handle = dlopen(kLibraryName, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) return Error(LoadFailure());
  CryptoLibrary library{};
#define ZORVAN_CRYPTO_RESOLVE(name)                                              \
  library.name = reinterpret_cast<decltype(library.name)>(dlsym(handle, #name)); \
  if (library.name == nullptr) return Error(LoadFailure());
  ZORVAN_CRYPTO_FUNCTIONS(ZORVAN_CRYPTO_RESOLVE)
#undef ZORVAN_CRYPTO_RESOLVE
  // The library stays loaded until the process ends.
  return library;
}

}  // namespace

std::string TakeCryptoFailure(const CryptoLibrary& crypto, const char* when_none) {
  const unsigned long code = crypto.ERR_get_error();
  crypto.ERR_clear_error();
  if (code == 0) return when_none;
  char text[256];
  crypto.ERR_error_string_n(code, text, sizeof text);
  return text;
}

Result<const CryptoLibrary*> LoadCryptoLibrary() {
  static const Result<CryptoLibrary> library = Open();
  if (!library) return library.error();
  return &library.value();
}

}  // namespace zorvan::cloud
