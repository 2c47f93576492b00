#pragma once
// Every text a failed play-data request ends with, and the table that picks one for what libcurl
// reports. They are plain ASCII, in the English of the original Windows program's HTTP client
// (Indy), which is also code page 936; the run's Chinese texts are in RunTexts.h. Beside them a
// failure may carry the system's text for an error (SystemErrorTexts.h: English in every locale)
// or libcurl's own message, which the request takes in the C locale too.

#include <curl/curl.h>

#include <string>

namespace zorvane {

inline constexpr char kClosedGracefully[] = "Connection Closed Gracefully.";
inline constexpr char kInvalidResponse[] = "Invalid HTTP response";
inline constexpr char kTooManyRedirects[] = "Too many redirects";
inline constexpr char kAddressTooLong[] = "Address too long for a request";
// "Reply larger than <the reply limit, kReplyLimitBytes, in MiB> MiB".
std::string TooLargeText();

// The layer below HTTP: "Socket Error # <code>\r\n<system text>".
std::string SocketError(int code, const std::string& text);

// Every limit of the request (connect, idle, whole request) ends with the text of a socket
// timeout, whatever part of the request it cut short.
[[noreturn]] void ThrowTimedOut();

// What one finished transfer (one hop) reports.
struct TransferResult {
  CURLcode code = CURLE_OK;
  long osError = 0;            // CURLINFO_OS_ERRNO
  const char* curlError = "";  // the handle's error buffer, empty when libcurl wrote none
  bool http = true;            // the hop's scheme is http or https
  bool headersEnded = false;   // a final response's head arrived whole
  bool tooLarge = false;       // the body went over the reply limit
};

// Throws the Failure that result ends the request with; returns when the hop gave a whole
// response.
void ThrowIfFailed(const TransferResult& result);

}  // namespace zorvane
