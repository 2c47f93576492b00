#pragma once
// What the play-data request reads by hand: the header lines of each response, and the address
// that each hop goes to. Apart from HttpClient so that they can be tested and fuzzed alone.

#include <string>
#include <string_view>

namespace zorvane::http {

// The parts of one hop's address that the request needs.
struct Target {
  std::string url;
  std::string scheme;
  std::string host;  // as in the address: an IPv6 literal keeps its brackets
  std::string port;
};

// An absolute address, taken apart by curl_url; throws Failure when it is none.
Target ParseTarget(const std::string& address);

// The address that a Location (already trimmed, not empty) points to, seen from current;
// throws Failure when curl_url cannot make one.
std::string ResolveLocation(const std::string& current, const std::string& location);

// What the header lines of the current response have said so far.
struct ResponseHead {
  std::string statusLine;
  int code = 0;
  bool inHeaders = false;
  bool headersEnded = false;  // the blank line after a final (>= 200) status line has come
  std::string location;

  // One line as libcurl's header callback hands it over, line end included. A status line
  // (a new one comes after a 1xx) starts over.
  void Read(std::string_view line);
};

}  // namespace zorvane::http
