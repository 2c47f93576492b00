#pragma once
// Points a run or a request at a loopback server, with limits that only a broken run reaches.

#include <chrono>

#include "PlayDataRequest.h"

namespace zorvane::test {

inline RequestSettings LoopbackSettings(unsigned short port) {
  using namespace std::chrono_literals;
  RequestSettings settings;
  settings.host = "127.0.0.1";
  settings.port = port;
  settings.connectTimeout = 5s;
  settings.idleTimeout = 10s;
  settings.totalTimeout = 30s;
  return settings;
}

}  // namespace zorvane::test
