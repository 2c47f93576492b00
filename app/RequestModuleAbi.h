#pragma once
// The request module's one entry point, zorvane_request_functions, and the table of C functions
// it returns: what the program (RequestModule.cpp) and the module (RequestModuleEntry.cpp) share.
// The two are built together from one tree and installed together; the version only catches a
// module left over from another build. No exception crosses the boundary: the module returns a
// failure's text instead. The texts cross as std::string objects of the program's own, which the
// module assigns: both sides are compiled alike and use the process's one libstdc++ and one
// allocator, and a large reply is handed over without a copy.

#include <cstddef>

extern "C" {

struct ZorvaneRequestSettings {
  const char* host;
  unsigned port;
  long long connectTimeoutMs;
  long long idleTimeoutMs;
  long long totalTimeoutMs;
  std::size_t replyLimit;
};

struct ZorvaneRequestFunctions {
  unsigned version;
  // Sets up libcurl and its TLS library ahead of the first request.
  void (*prepare)() noexcept;
  // The play-data request (FetchPlayData) of address: returns 1 with the reply's body assigned to
  // *body, or 0 with the failure's text assigned to *failure. body and failure are std::string*.
  int (*fetch)(const ZorvaneRequestSettings* settings, const char* address, std::size_t size,
               void* body, void* failure) noexcept;
};

using ZorvaneRequestEntry = const ZorvaneRequestFunctions* (*)();
}

namespace zorvane {

inline constexpr char kRequestEntryName[] = "zorvane_request_functions";
inline constexpr unsigned kRequestFunctionsVersion = 1;

}  // namespace zorvane
