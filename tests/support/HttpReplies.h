#pragma once
// Reply bytes and expected failure texts that HTTP tests against the scripted server share.

#include <string>

namespace zorvane::test {

// "HTTP/1.1 200 OK" with a Content-Length and the body.
std::string Ok(const std::string& body);
// One chunk with its size line (and optional extension), then the last chunk.
std::string Chunked(const std::string& bytes, const std::string& extension = "");
// The 256 byte values 0x00 to 0xFF in order.
std::string AllByteValues();

// A loopback port that was free a moment ago and has no listener now: connecting is refused.
unsigned short RefusedPort();
// The failure text for a host that does not resolve, for the code this system's resolver gives:
// "Socket Error # -2\r\nName or service not known" (or -3, "Temporary failure in name
// resolution", with no name server in reach), or "<host> resolved" when it does.
std::string ResolverText(const std::string& host);
// True when connecting to this IPv4 address fails at once with "Network is unreachable" (so it
// does on a loopback-only network).
bool NetworkUnreachable(const char* address);
// What a plain libcurl transfer to this address reports (its error buffer), or
// "libcurl succeeded"; in the C locale, whatever the test's.
std::string LibcurlText(const std::string& address);

}  // namespace zorvane::test
