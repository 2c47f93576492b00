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
// The failure text for a host that does not resolve, from this system's resolver:
// "Socket Error # <code>\r\n<text>", or "<host> resolved" when it does.
std::string ResolverText(const std::string& host);
// What a plain libcurl transfer to this address reports (its error buffer), or
// "libcurl succeeded".
std::string LibcurlText(const std::string& address);

}  // namespace zorvane::test
