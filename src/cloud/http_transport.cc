/*
 * Sends HTTPS requests through a table of libcurl functions and turns each outcome into a response
 * or a plain reason. SendRequest works out the time it may take, sets up a handle and an Exchange,
 * then runs the transfer, during which libcurl calls OnHeader and OnBody to fill the Exchange.
 * What they recorded decides whether a failed transfer is an error or a response whose body is
 * incomplete. The limit shared by all requests lives in two globals, so LimitPlatformChecks has to
 * run before the requests it is to bound.
 */
#include "cloud/http_transport.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>

#include "cloud/curl_library.h"
#include "text/quote.h"

namespace zorvan::cloud {
namespace {

// Both libcurl's limit and the failure text take this value, so they cannot disagree. It is a long
// because easy_setopt is variadic and reads a long for this option.
constexpr long kMaxRedirects = 10;

using Clock = std::chrono::steady_clock;

// The limit of LimitPlatformChecks, and when it ends once the first request
// has started the clock.
std::optional<std::chrono::milliseconds> platformLimit;
std::optional<Clock::time_point> platformDeadline;

// Reads platformLimit without a check, so it may be called only while a limit is set. Whole
// seconds are shown as such: 120000 ms gives "120s", while 1500 ms gives "1500ms".
std::string LimitPassed() {
  const auto total = *platformLimit;
  const std::string shown = total.count() % 1000 == 0 ? std::to_string(total.count() / 1000) + "s"
                                                      : std::to_string(total.count()) + "ms";
  return "platform checks did not finish within " + shown;
}

// What one transfer has produced so far. Both callbacks reach it through libcurl's user pointer,
// so it must stay in place until easy_perform has returned.
struct Exchange {
  const HttpRequest* request = nullptr;
  HttpResponse response;
  // Status of the latest status line, which may belong to an interim or redirect response.
  long headerStatus = 0;
  bool finalHeadersDone = false;
  bool bodyStarted = false;
  bool tooLarge = false;
};

// Receives the body in pieces, after libcurl has decompressed it. Returning anything but the
// length of the piece makes libcurl abort the transfer.
size_t OnBody(char* data, size_t size, size_t count, void* user) {
  auto* exchange = static_cast<Exchange*>(user);
  const size_t length = size * count;
  exchange->bodyStarted = true;
  std::string& body = exchange->response.body;
  // Every append has passed this check, so the body never exceeds the maximum and the subtraction
  // cannot wrap; adding the lengths instead could overflow. With a maximum of 1048576 and 1048000
  // bytes held, a piece of 576 fits and one of 577 is refused.
  if (length > exchange->request->maxBodyBytes - body.size()) {
    exchange->tooLarge = true;
    return 0;  // ends the transfer
  }
  body.append(data, length);
  return length;
}

// Called once for each header line, the status line and the closing blank line included. A status
// line starts the record afresh, so after a redirect the flags describe the newest response and
// not the one before it.
size_t OnHeader(char* data, size_t size, size_t count, void* user) {
  auto* exchange = static_cast<Exchange*>(user);
  const std::string_view line(data, size * count);
  if (line.starts_with("HTTP/")) {
    const size_t blank = line.find(' ');
    // The number starts after the first blank and atol stops at the first character that is no
    // digit: "HTTP/1.1 404 Not Found" gives 404. A line without a blank gives 0, which never
    // counts as final.
    exchange->headerStatus = blank == std::string_view::npos ? 0 : std::atol(line.data() + blank + 1);
    exchange->finalHeadersDone = false;
    exchange->bodyStarted = false;
  } else if (line == "\r\n" || line == "\n") {
    // Interim and redirect responses are followed by more headers.
    const long status = exchange->headerStatus;
    // 200 and 404 count as final; 100 and 302 do not.
    exchange->finalHeadersDone = status >= 200 && (status < 300 || status >= 400);
  }
  return size * count;
}

// The deleter carries the library because the cleanup function is reached through its table.
// unique_ptr does not call it for a null handle.
struct EasyCleanup {
  const CurlLibrary* library;
  void operator()(CURL* handle) const { library->easy_cleanup(handle); }
};
struct ListCleanup {
  const CurlLibrary* library;
  void operator()(curl_slist* list) const { library->slist_free_all(list); }
};

// Lowers ASCII capitals from the second character on and leaves the first as it is: "POST" becomes
// "Post". An empty method stays empty.
std::string Capitalised(std::string_view method) {
  std::string out(method);
  for (size_t i = 1; i < out.size(); ++i) {
    if (out[i] >= 'A' && out[i] <= 'Z') out[i] = static_cast<char>(out[i] - 'A' + 'a');
  }
  return out;
}

}  // namespace

// Clearing the deadline means that a repeated call grants a new period, which begins with the next
// request and not with this call.
void LimitPlatformChecks(std::chrono::milliseconds total) {
  platformLimit = total;
  platformDeadline.reset();
}

// Stays true after the deadline has passed; it tells only that a limit was set.
bool PlatformChecksLimited() {
  return platformLimit.has_value();
}

std::string RedactedURL(std::string_view url) {
  const size_t scheme = url.find("://");
  if (scheme == std::string_view::npos) return std::string(url);
  const size_t start = scheme + 3;
  // Without a path, query or fragment the search gives npos, which min turns into the end of the
  // URL.
  const size_t end = std::min(url.find_first_of("/?#", start), url.size());
  // The last at sign is the one before the host, so a password that itself contains one is still
  // replaced whole.
  const size_t at = url.substr(start, end - start).rfind('@');
  if (at == std::string_view::npos) return std::string(url);
  return std::string(url.substr(0, start)) + "redacted" + std::string(url.substr(start + at));
}

std::string RequestFailure(std::string_view method, std::string_view url, std::string_view reason) {
  return Capitalised(method) + " " + text::Quote(RedactedURL(url)) + ": " + std::string(reason);
}

Result<HttpResponse> SendRequest(const HttpRequest& request, const TransportOptions& options) {
  long timeoutMs = options.requestTimeoutSeconds * 1000;
  // The shared limit can only shorten a request's own time. With a limit of 120 s of which 100 s
  // are gone, a request allowed 120 s gets 20000 ms.
  if (platformLimit) {
    const Clock::time_point now = Clock::now();
    if (!platformDeadline) platformDeadline = now + *platformLimit;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*platformDeadline - now).count();
    // Must return here, since libcurl takes a time-out of 0 as no time-out at all. The cast drops
    // fractions, so less than one millisecond left also counts as none.
    if (left <= 0) return Error(LimitPassed());
    timeoutMs = std::min<long>(timeoutMs, static_cast<long>(left));
  }

  Result<const CurlLibrary*> loaded = LoadCurlLibrary();
  if (!loaded) return loaded.error();
  const CurlLibrary* curl = *loaded;

  std::unique_ptr<CURL, EasyCleanup> handle(curl->easy_init(), EasyCleanup{curl});
  if (!handle) return Error("unable to create an HTTP request handle");
  CURL* easy = handle.get();

  std::unique_ptr<curl_slist, ListCleanup> headers(nullptr, ListCleanup{curl});
  // Without this, libcurl waits for a 100 Continue before sending larger bodies.
  std::vector<std::string> lines = request.headers;
  // A name with nothing after the colon makes libcurl leave out its own header of that name.
  lines.emplace_back("Expect:");
  for (const std::string& line : lines) {
    // slist_append copies the text. On failure it returns null and leaves the old list alone,
    // which headers then still owns and frees.
    curl_slist* extended = curl->slist_append(headers.get(), line.c_str());
    if (extended == nullptr) return Error("unable to build the HTTP request headers");
    // From the second line on, extended is the very pointer already held, so reset without this
    // release would free the list it is about to keep.
    static_cast<void>(headers.release());  // the list lives on in extended
    headers.reset(extended);
  }

  Exchange exchange;
  exchange.request = &request;
  // Starts empty so that a message from libcurl can be told from none.
  char errorBuffer[CURL_ERROR_SIZE] = {};

  // Requests go to HTTPS only, redirects included; peer and host name
  // verification are set explicitly so that nothing can turn them off.
  bool configured =
      curl->easy_setopt(easy, CURLOPT_URL, request.url.c_str()) == CURLE_OK && AllowOnlyHTTPS(*curl, easy) &&
      curl->easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L) == CURLE_OK &&
      curl->easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L) == CURLE_OK &&
      curl->easy_setopt(easy, CURLOPT_FOLLOWLOCATION, request.followRedirects ? 1L : 0L) == CURLE_OK &&
      curl->easy_setopt(easy, CURLOPT_MAXREDIRS, kMaxRedirects) == CURLE_OK &&
      curl->easy_setopt(easy, CURLOPT_NOSIGNAL, 1L) == CURLE_OK &&
      // A proxy's answer to CONNECT is not the server's: kept out of the
      // header callback, a refused or broken tunnel is a failed request.
      curl->easy_setopt(easy, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L) == CURLE_OK &&
      curl->easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, options.connectTimeoutSeconds) == CURLE_OK &&
      curl->easy_setopt(easy, CURLOPT_TIMEOUT_MS, timeoutMs) == CURLE_OK &&
      curl->easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "") == CURLE_OK &&
      curl->easy_setopt(easy, CURLOPT_HTTPHEADER, headers.get()) == CURLE_OK &&
      curl->easy_setopt(easy, CURLOPT_ERRORBUFFER, errorBuffer) == CURLE_OK &&
      curl->easy_setopt(easy, CURLOPT_WRITEFUNCTION, &OnBody) == CURLE_OK &&
      curl->easy_setopt(easy, CURLOPT_WRITEDATA, &exchange) == CURLE_OK &&
      curl->easy_setopt(easy, CURLOPT_HEADERFUNCTION, &OnHeader) == CURLE_OK &&
      curl->easy_setopt(easy, CURLOPT_HEADERDATA, &exchange) == CURLE_OK;
  if (configured && !options.caFile.empty()) {
    configured = curl->easy_setopt(easy, CURLOPT_CAINFO, options.caFile.c_str()) == CURLE_OK;
  }
  // The size is given explicitly, so a body may contain zero bytes. libcurl does not copy the data
  // set with POSTFIELDS; request.body has to stay unchanged until the transfer ends.
  if (configured && request.method == "POST") {
    configured = curl->easy_setopt(easy, CURLOPT_POST, 1L) == CURLE_OK &&
                 curl->easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE,
                                   static_cast<curl_off_t>(request.body.size())) == CURLE_OK &&
                 curl->easy_setopt(easy, CURLOPT_POSTFIELDS, request.body.data()) == CURLE_OK;
  } else if (configured && request.method != "GET") {
    // GET is libcurl's default and needs no option. For other methods only the name is set, and
    // request.body is not sent.
    configured = curl->easy_setopt(easy, CURLOPT_CUSTOMREQUEST, request.method.c_str()) == CURLE_OK;
  }
  if (!configured) return Error("unable to set up the HTTP request");

  const CURLcode code = curl->easy_perform(easy);
  // Comes before the look at code: OnBody's refusal also ends the transfer with a write error, and
  // since bodyStarted is set, that would be returned as a response with a bodyError.
  if (exchange.tooLarge) return Error("response too large");
  if (code != CURLE_OK) {
    std::string reason;
    if (code == CURLE_TOO_MANY_REDIRECTS) {
      reason = "stopped after " + std::to_string(kMaxRedirects) + " redirects";
    } else if (code == CURLE_OPERATION_TIMEDOUT && platformDeadline && Clock::now() >= *platformDeadline) {
      return Error(LimitPassed());
    } else {
      reason = errorBuffer[0] != '\0' ? std::string(errorBuffer) : std::string(curl->easy_strerror(code));
    }
    // The server has answered, so the caller gets the status and the part of the body that
    // arrived, with the reason in bodyError.
    if (exchange.bodyStarted || exchange.finalHeadersDone) {
      exchange.response.status = exchange.headerStatus;
      exchange.response.bodyError = std::move(reason);
      return std::move(exchange.response);
    }
    return Error(std::move(reason));
  }
  // Statuses such as 404 and 500 arrive here too, as libcurl is not told to fail on them; judging
  // them is left to the caller. After redirects this is the last response's status.
  long status = 0;
  curl->easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
  exchange.response.status = status;
  return std::move(exchange.response);
}

// A status that is not in the table gives the bare number without a trailing blank, so 599 gives
// "599".
std::string StatusLine(long status) {
  std::string_view text;
  switch (status) {
    case 100: text = "Continue"; break;
    case 101: text = "Switching Protocols"; break;
    case 200: text = "OK"; break;
    case 201: text = "Created"; break;
    case 202: text = "Accepted"; break;
    case 203: text = "Non-Authoritative Information"; break;
    case 204: text = "No Content"; break;
    case 205: text = "Reset Content"; break;
    case 206: text = "Partial Content"; break;
    case 300: text = "Multiple Choices"; break;
    case 301: text = "Moved Permanently"; break;
    case 302: text = "Found"; break;
    case 303: text = "See Other"; break;
    case 304: text = "Not Modified"; break;
    case 307: text = "Temporary Redirect"; break;
    case 308: text = "Permanent Redirect"; break;
    case 400: text = "Bad Request"; break;
    case 401: text = "Unauthorized"; break;
    case 402: text = "Payment Required"; break;
    case 403: text = "Forbidden"; break;
    case 404: text = "Not Found"; break;
    case 405: text = "Method Not Allowed"; break;
    case 406: text = "Not Acceptable"; break;
    case 407: text = "Proxy Authentication Required"; break;
    case 408: text = "Request Timeout"; break;
    case 409: text = "Conflict"; break;
    case 410: text = "Gone"; break;
    case 411: text = "Length Required"; break;
    case 412: text = "Precondition Failed"; break;
    case 413: text = "Request Entity Too Large"; break;
    case 414: text = "Request URI Too Long"; break;
    case 415: text = "Unsupported Media Type"; break;
    case 422: text = "Unprocessable Entity"; break;
    case 429: text = "Too Many Requests"; break;
    case 500: text = "Internal Server Error"; break;
    case 501: text = "Not Implemented"; break;
    case 502: text = "Bad Gateway"; break;
    case 503: text = "Service Unavailable"; break;
    case 504: text = "Gateway Timeout"; break;
    case 505: text = "HTTP Version Not Supported"; break;
    default: break;
  }
  std::string line = std::to_string(status);
  if (!text.empty()) {
    line += ' ';
    line += text;
  }
  return line;
}

}  // namespace zorvan::cloud
