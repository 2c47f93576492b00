// A 1 MiB play-data reply over loopback through the product's HTTP client, against a plain
// libcurl easy transfer of the same address (default options, body into memory), same process.
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <string>

#include "BenchMode.h"
#include "HttpClient.h"
#include "PlayDataRequest.h"
#include "ScriptedServer.h"
#include "Seconds.h"

namespace zorvane::bench {
namespace {

constexpr std::size_t kBodyBytes = std::size_t{1} << 20;

std::string Body() {
  std::string body(kBodyBytes, '\0');
  // Cycles through the 95 printable ASCII characters: index 94 gives ~, index 95 a space again. A
  // lost or shifted stretch then shows in the comparison, unless it is a multiple of 95 long.
  for (std::size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>(' ' + i % 95);
  return body;
}

std::string Response(const std::string& body) {
  return "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: " +
         std::to_string(body.size()) + "\r\n\r\n" + body;
}

// libcurl may call this many times for one body, so it appends. Returning any count other than
// size * count would make libcurl abort the transfer.
std::size_t AppendBody(char* data, std::size_t size, std::size_t count, void* target) {
  static_cast<std::string*>(target)->append(data, size * count);
  return size * count;
}

std::string CurlGet(const std::string& address) {
  std::string body;
  CURL* curl = curl_easy_init();
  curl_easy_setopt(curl, CURLOPT_URL, address.c_str());
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, AppendBody);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
  const CURLcode code = curl_easy_perform(curl);
  curl_easy_cleanup(curl);
  // A transfer that broke off may have left part of the body; emptied, it fails the comparison in
  // Request.
  if (code != CURLE_OK) body.clear();
  return body;
}

// Makes a new client for each call, as CurlGet makes a new handle, so setup counts in both
// timings.
std::string ClientGet(const RequestSettings& settings, const std::string& address) {
  HttpClient client(settings);
  client.HandleRedirects = true;
  return client.Get(address);
}

void Request(benchmark::State& state, bool throughHttpClient) {
  const std::string body = Body();
  const std::string response = Response(body);
  test::ScriptedServer server;
  RequestSettings settings;
  settings.host = "127.0.0.1";
  settings.port = server.port();
  const std::string address = PlayDataAddress(settings, "bench");
  std::string got;
  for (auto _ : state) {
    // Queued before the clock starts, one reply for the one request of each iteration.
    server.Add(test::Reply(response));
    const auto started = Clock::now();
    got = throughHttpClient ? ClientGet(settings, address) : CurlGet(address);
    state.SetIterationTime(Seconds(started));
    // Compared after the time is set, so checking the 1 MiB is not counted.
    if (got != body) {
      state.SkipWithError("the body did not come back exactly");
      break;
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * body.size()));
}

}  // namespace
}  // namespace zorvane::bench

int main(int argc, char** argv) {
  using namespace zorvane::bench;
  const BenchMode mode = TakeBenchMode(argc, argv);
  // Done before the first handle exists; otherwise curl_easy_init would do this setup itself,
  // inside the first timed transfer.
  curl_global_init(CURL_GLOBAL_DEFAULT);
  for (const auto& [name, throughHttpClient] :
       {std::pair{"request/libcurl", false}, std::pair{"request/zorvane", true}}) {
    auto* b = benchmark::RegisterBenchmark(name, Request, throughHttpClient);
    // The reported time is what Request passes to SetIterationTime, not the whole loop body.
    b->UseManualTime()->Unit(benchmark::kMicrosecond);
    if (mode == BenchMode::kSmoke) {
      b->Iterations(1);
    } else {
      // Outside a smoke run the library picks the iteration count, and only the aggregates over 9
      // or 5 repetitions are printed.
      WithSpread(b->Repetitions(mode == BenchMode::kFull ? 9 : 5))->ReportAggregatesOnly(true);
    }
  }
  const int status = RunRegisteredBenchmarks(argc, argv, true);
  // Comes after the last benchmark, since no libcurl call may follow it.
  curl_global_cleanup();
  return status;
}
