#pragma once
// What the request's tests share: Fetch, which gives a request's body or failure as one text, the
// failure texts they expect, and the bytes of a request and of a redirect.

#include <string>

#include "Failure.h"
#include "HttpClient.h"
#include "LoopbackSettings.h"
#include "PlayDataRequest.h"
#include "ScriptedServer.h"

namespace zorvane::test {

inline constexpr char kClosed[] = "failure: Connection Closed Gracefully.";
inline constexpr char kReset[] = "failure: Socket Error # 104\r\nConnection reset by peer";
inline constexpr char kTimedOut[] = "failure: Socket Error # 110\r\nConnection timed out";
inline constexpr char kInvalid[] = "failure: Invalid HTTP response";

inline RequestSettings Loopback(const ScriptedServer& server) {
  return LoopbackSettings(server.port());
}

// What Get gave: "body: <bytes>" or "failure: <text>", so that one comparison shows both.
inline std::string Fetch(const RequestSettings& settings, const std::string& address,
                         bool redirects = true) {
  HttpClient client(settings);
  client.HandleRedirects = redirects;
  try {
    return "body: " + client.Get(address);
  } catch (const Failure& failure) {
    return "failure: " + failure.text();
  }
}

inline std::string Fetch(const ScriptedServer& server, const std::string& path = "/",
                         bool redirects = true) {
  return Fetch(Loopback(server), server.Address(path), redirects);
}

inline std::string Body(const std::string& bytes) { return "body: " + bytes; }

inline std::string Redirect(const std::string& location, const std::string& status = "302 Found") {
  return "HTTP/1.1 " + status + "\r\nLocation: " + location + "\r\nContent-Length: 3\r\n\r\nhop";
}

inline std::string ExpectedRequest(const std::string& target, const std::string& hostPort) {
  return "GET " + target +
         " HTTP/1.1\r\n"
         "Content-Type: text/html\r\n"
         "Host: " +
         hostPort +
         "\r\n"
         "Accept: text/html, */*\r\n"
         "User-Agent: Mozilla/3.0 (compatible; Indy Library)\r\n"
         "\r\n";
}

inline std::string HostPort(const ScriptedServer& server) {
  return server.host() + ":" + std::to_string(server.port());
}

// Replaces every "{A}", "{B}" and "{C}" with the ports of the servers.
inline std::string WithPorts(std::string text, const ScriptedServer& a, const ScriptedServer& b,
                             const ScriptedServer& c) {
  for (auto [key, port] :
       {std::pair{"{A}", a.port()}, std::pair{"{B}", b.port()}, std::pair{"{C}", c.port()}}) {
    for (auto at = text.find(key); at != std::string::npos; at = text.find(key)) {
      text.replace(at, 3, std::to_string(port));
    }
  }
  return text;
}

}  // namespace zorvane::test
