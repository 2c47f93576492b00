// A scripted loopback server as a program, for tests that drive the real zorvane binary from
// outside: it answers every request with "200 OK" and an empty body (the first requests, one
// each, with the bodies of the files BODY... when they are given), and writes the exact bytes of
// each request head, as they arrived, to DIR/request-1, DIR/request-2, ... Each file appears
// whole (written aside, then renamed). Runs until SIGTERM or SIGINT.
//   zorvane-record-requests PORT DIR [BODY...]
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ScriptedServer.h"

namespace {

volatile std::sig_atomic_t stop = 0;
void Stop(int) { stop = 1; }

}  // namespace

int main(int argc, char** argv) {
  using namespace std::chrono_literals;
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s PORT DIR [BODY...]\n", argv[0]);
    return 2;
  }
  const auto port = static_cast<unsigned short>(std::atoi(argv[1]));
  const std::string dir = argv[2];
  std::signal(SIGTERM, Stop);
  std::signal(SIGINT, Stop);

  constexpr std::size_t kReplies = 200;
  const auto ok = zorvane::test::Reply("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n");
  std::vector replies(kReplies, ok);
  for (int i = 3; i < argc && i - 3 < static_cast<int>(kReplies); ++i) {
    std::ifstream file(argv[i], std::ios::binary);
    const std::string body((std::istreambuf_iterator<char>(file)),
                           std::istreambuf_iterator<char>());
    replies[static_cast<std::size_t>(i - 3)] =
        zorvane::test::Reply("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: " +
                             std::to_string(body.size()) + "\r\n\r\n" + body);
  }
  zorvane::test::ScriptedServer server(replies, port);
  std::printf("zorvane-record-requests: listening on %s\n", server.Address("").c_str());
  std::fflush(stdout);

  std::size_t written = 0;
  while (!stop) {
    if (!server.WaitForRequests(written + 1, 50ms)) continue;
    const std::vector<std::string> requests = server.Requests();
    for (; written < requests.size(); ++written) {
      const std::string& request = requests[written];
      const std::size_t end = request.find("\r\n\r\n");
      if (end == std::string::npos) break;  // still arriving
      const std::string head = request.substr(0, end + 4);
      const std::string name = dir + "/request-" + std::to_string(written + 1);
      std::ofstream(name + ".part", std::ios::binary) << head;
      std::rename((name + ".part").c_str(), name.c_str());
    }
  }
  return 0;
}
