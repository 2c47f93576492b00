#pragma once

#include <memory>
#include <string>

#include "PlayDataRequest.h"

namespace zorvane {

// The HTTP client of one analysis run: one GET, and the redirects it leads to, on libcurl.
// Every request goes out as exactly the request line and four header lines (Content-Type, Host
// with that hop's host:port, Accept, User-Agent); proxies in the environment are ignored.
// Get returns the final 2xx response's body, bytes exactly as received, or throws Failure with
// one of the texts of FailureTexts.h:
//   - another final status:        its status line as received ("HTTP/1.1 404 Not Found");
//   - a socket or resolver error:  "Socket Error # <code>\r\n<system text>";
//   - a timeout (connect, idle, whole request): "Socket Error # 110\r\nConnection timed out";
//   - closed before the response is complete: "Connection Closed Gracefully.";
//   - a first line that is not an HTTP status line: "Invalid HTTP response";
//   - more than 15 redirects: "Too many redirects";
//   - a body over the reply limit: TooLargeText(), the product's limit in MiB;
//   - a request head that would reach 1 MiB (a very long address), sent to no one:
//     "Address too long for a request";
//   - anything else: libcurl's own error message (an option it refuses names the option).
// Owns its libcurl handle, header list and error buffer; not copyable, not thread-safe.
class HttpClient {
 public:
  explicit HttpClient(const RequestSettings& settings);
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // Follow Location headers (any status with a non-empty Location) to any http/https address.
  bool HandleRedirects = false;

  std::string Get(const std::string& address);

 private:
  struct HandleState;
  RequestSettings settings_;
  std::unique_ptr<HandleState> state_;
};

// Sets up libcurl and its TLS library (about a millisecond of CPU) ahead of the first client,
// which otherwise does it. Should that fail, the first client throws as it would have.
void PrepareHttpClients();

}  // namespace zorvane
