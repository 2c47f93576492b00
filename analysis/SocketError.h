#pragma once
// The failure texts of the layer below HTTP, in the form the original Windows program's HTTP
// client (Indy) gave them: "Socket Error # <code>\r\n<system text>".

#include <cerrno>
#include <cstring>
#include <string>

#include "Failure.h"

namespace zorvane {

inline std::string SocketError(int code, const char* text) {
  return "Socket Error # " + std::to_string(code) + "\r\n" + text;
}

// Every limit of the request (connect, idle, whole request) ends with the text of a socket
// timeout, whatever part of the request it cut short.
[[noreturn]] inline void ThrowTimedOut() {
  throw Failure(SocketError(ETIMEDOUT, std::strerror(ETIMEDOUT)));
}

}  // namespace zorvane
