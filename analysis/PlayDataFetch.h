#pragma once
// The play-data request as an analysis run makes it. Defined in two places, and a program links
// exactly one of them: zorvane_request (HttpFetch.cpp) runs HttpClient in the calling process, for
// the tests and inside the request module; the program (app/RequestModule.cpp) runs that same
// code in the request module, a shared object of its own that it loads once its window is shown,
// so that libcurl and the libraries it needs are not loaded and bound before the first paint.

#include <string>

#include "PlayDataRequest.h"

namespace zorvane {

// One GET of address and the redirects it leads to (HttpClient with HandleRedirects): the final
// 2xx response's body, or throws Failure with the texts HttpClient.h lists.
std::string FetchPlayData(const RequestSettings& settings, const std::string& address);

// Sets up what the first request would set up first (libcurl and its TLS library; the program
// loads the request module). Throws Failure when that cannot be done at all.
void PreparePlayDataFetch();

}  // namespace zorvane
