#pragma once
// The play-data request's own name look-up: libcurl's resolver reports no error number, so the
// request resolves a host name here and hands libcurl the addresses.

#include <chrono>
#include <string>
#include <vector>

namespace zorvane {

// True for an IPv4 literal or a bracketed IPv6 literal: nothing to look up.
bool IsIpLiteral(const std::string& host);

// The addresses of host (IPv6 ones in brackets), as libcurl's CURLOPT_RESOLVE takes them.
// Throws Failure: "Socket Error # <resolver code>\r\n<resolver text>", or the timed-out socket
// error when the look-up takes longer than timeout.
std::vector<std::string> LookUp(const std::string& host, const std::string& port,
                                std::chrono::milliseconds timeout);

}  // namespace zorvane
