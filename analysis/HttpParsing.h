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

// An absolute address, taken apart by curl_url; throws Failure with curl_url's text when it is
// none (a raw control byte or a NUL in it, for one, or a control byte in its host once decoded).
Target ParseTarget(const std::string& address);

// The address that a Location (trimmed, not empty) points to, seen from current, resolved by
// the rules of RFC 3986 (section 5.2). Every byte of the Location stays as the server sent it
// but a space, which goes out as %20; the fragment is left off, since no request carries one.
// Whether the result is an address at all is ParseTarget's to say.
std::string ResolveLocation(const std::string& current, const std::string& location);

// The target of a request line for an address that ParseTarget took: the address from its path
// on, without a fragment; "/" before a query or where there is no path.
std::string RequestTarget(std::string_view url);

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
