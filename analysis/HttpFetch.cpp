/*
 * Gives each fetch its own client with redirects switched on, so fetches share no client object.
 */
#include "HttpClient.h"
#include "PlayDataFetch.h"

namespace zorvane {

std::string FetchPlayData(const RequestSettings& settings, const std::string& address) {
  HttpClient client(settings);
  client.HandleRedirects = true;
  return client.Get(address);
}

void PreparePlayDataFetch() { PrepareHttpClients(); }

}  // namespace zorvane
