// The request module: FetchPlayData (zorvane_request, on libcurl) behind RequestModuleAbi.h's
// table. Only zorvane_request_functions is exported.
#include <exception>
#include <string>

#include "Failure.h"
#include "PlayDataFetch.h"
#include "RequestModuleAbi.h"

namespace {

void Prepare() noexcept {
  try {
    zorvane::PreparePlayDataFetch();
  } catch (const std::exception&) {
    // The first request meets the same failure and reports it.
  }
}

// Every exit goes through the return code, since the function is noexcept and a C caller checks
// for 0. The body is assigned only once the request has returned, so on failure it keeps what the
// caller put there.
int Fetch(const ZorvaneRequestSettings* given, const char* address, std::size_t size, void* body,
          void* failure) noexcept {
  auto& failureText = *static_cast<std::string*>(failure);
  try {
    zorvane::RequestSettings settings;
    settings.host = given->host;
    settings.port = given->port;
    // Timeouts cross the boundary as bare millisecond counts, so 5000 here becomes a five-second
    // duration again.
    settings.connectTimeout = std::chrono::milliseconds(given->connectTimeoutMs);
    settings.idleTimeout = std::chrono::milliseconds(given->idleTimeoutMs);
    settings.totalTimeout = std::chrono::milliseconds(given->totalTimeoutMs);
    settings.replyLimit = given->replyLimit;
    *static_cast<std::string*>(body) = zorvane::FetchPlayData(settings, std::string(address, size));
    return 1;
  } catch (const zorvane::Failure& known) {
    // Caught ahead of the general handler, so a Failure passes on its own text() instead of
    // what().
    failureText = known.text();
  } catch (const std::exception& other) {
    failureText = other.what();
  }
  return 0;
}

// Filled by position: the order must stay that of the struct's fields, with the version first
// because the program checks it before calling through the table.
constexpr ZorvaneRequestFunctions kFunctions = {zorvane::kRequestFunctionsVersion, &Prepare,
                                                &Fetch};

}  // namespace

// C linkage keeps the name unmangled, so that dlsym finds it under kRequestEntryName.
extern "C" __attribute__((visibility("default"))) const ZorvaneRequestFunctions*
zorvane_request_functions() {
  return &kFunctions;
}
