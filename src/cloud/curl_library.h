#pragma once

#define CURL_DISABLE_TYPECHECK
#include <curl/curl.h>

#include "result/result.h"

namespace zorvan::cloud {

// The libcurl functions this client calls. libcurl is not linked: it is
// opened when the first request is made, so commands that make no request
// do not pay for loading it and its TLS stack.
struct CurlLibrary {
  CURL* (*easy_init)();
  CURLcode (*easy_setopt)(CURL*, CURLoption, ...);
  CURLcode (*easy_perform)(CURL*);
  CURLcode (*easy_getinfo)(CURL*, CURLINFO, ...);
  void (*easy_cleanup)(CURL*);
  const char* (*easy_strerror)(CURLcode);
  curl_slist* (*slist_append)(curl_slist*, const char*);
  void (*slist_free_all)(curl_slist*);
};

// Opens libcurl.so.4 once per process; later calls return the same table.
Result<const CurlLibrary*> LoadCurlLibrary();

// Limits the request and its redirects to HTTPS: with the named options of
// libcurl 7.85 and later, or with the bit masks that earlier versions know.
bool AllowOnlyHTTPS(const CurlLibrary& curl, CURL* easy);

}  // namespace zorvan::cloud
