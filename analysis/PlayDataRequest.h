#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

#include "zorvane/BuildConfig.h"

namespace zorvane {

// The most a play-data reply's body may hold; a larger one ends the request (TooLargeText()).
inline constexpr std::size_t kReplyLimitBytes = std::size_t{256} << 20;

// Where the play-data request goes and how long it may wait. The product uses the defaults;
// tests point it at a loopback server and shorten the waits.
struct RequestSettings {
  std::string host = build::kPlayDataHost;
  unsigned port = build::kPlayDataPort;
  std::chrono::milliseconds connectTimeout{10'000};  // name resolution and connect
  std::chrono::milliseconds idleTimeout{20'000};     // below 10 bytes a second this long
  std::chrono::milliseconds totalTimeout{60'000};    // the whole request, all hops
  // A body larger than this ends the request (TooLargeText()); lowered only by tests.
  std::size_t replyLimit = kReplyLimitBytes;
};

// The play-data address of one album: http://host:port/photo2video/_.php?a=play&id=<id>. The id
// goes out unchanged but for the bytes that would break the request or change its query: every
// byte of 0x20 and below, 0x7F, '#', '%' and '&' as %XX (upper-case hex).
std::string PlayDataAddress(const RequestSettings& settings, std::string_view albumId);

}  // namespace zorvane
