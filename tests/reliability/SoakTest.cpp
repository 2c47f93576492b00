// 1,000 runs in one process against a loopback server, successes and failures mixed: the
// process's resident memory after them is within 2 MiB of what it was after a warm-up. The
// server runs in a child process, so that only the run's own memory is measured.

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "AnalysisRun.h"
#include "Failure.h"
#include "HttpReplies.h"
#include "LoopbackSettings.h"
#include "RecordingHost.h"
#include "ResponseScanner.h"
#include "ScriptedServer.h"

namespace zorvane {
namespace {

using namespace std::chrono_literals;
using test::Exchange;
using test::Ok;
using test::RecordingHost;
using test::Reply;
using test::ScriptedServer;

constexpr int kWarmUpRuns = 100;
constexpr int kSoakRuns = 1000;
// Spread over the 1,000 measured runs this is about 2 KiB a run, so a steady leak of that size
// would reach the limit.
constexpr long kAllowedGrowthKiB = 2 * 1024;
constexpr std::size_t kReplyLimit = 64 * 1024;

std::string Album() {
  std::string album = "<album>\r\n<m song=\"http://media.example/s.mp3\" >\r\n";
  for (int i = 0; i < 10; ++i) {
    album += "<p path=\"http://media.example/" + std::to_string(i) + ".jpg\" />\r\n";
  }
  return album + "</album>\r\n";
}

// One kind of run: what the server does (no exchange: the port refuses) and how the run ends.
struct RunKind {
  const char* name;
  std::vector<Exchange> exchanges;
  bool succeeds;
  bool refused = false;
};

// The replies depend on Album() being 469 bytes: a Content-Length of 9999 promises more than is
// sent, and the 0x400 chunk is filled up to 1,024 bytes with 555 blanks. An album longer than
// 1,024 bytes would wrap that subtraction. The oversize body passes kReplyLimit by a single byte.
std::vector<RunKind> Kinds() {
  return {
      {"album", {Reply(Ok(Album()))}, true},
      {"not found", {Reply("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n")}, false},
      {"closed inside the body",
       {Reply("HTTP/1.1 200 OK\r\nContent-Length: 9999\r\n\r\n" + Album())},
       false},
      {"reset", {Exchange().Reset()}, false},
      {"redirect to a chunked album",
       {Reply("HTTP/1.1 302 Found\r\nLocation: /album\r\nContent-Length: 0\r\n\r\n"),
        Reply("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n400\r\n" + Album() +
              std::string(0x400 - Album().size(), ' ') + "\r\n0\r\n\r\n")},
       true},
      {"not HTTP", {Reply(Album())}, false},
      {"refused", {}, false, true},
      {"over the reply limit",
       {Exchange().Send("HTTP/1.0 200 OK\r\n\r\n").SendFill(kReplyLimit + 1, 'z')},
       false},
      {"close-delimited album", {Reply("HTTP/1.0 200 OK\r\n\r\n" + Album())}, true},
  };
}

// Kinds take turns by run number: with nine of them, runs 0, 9 and 18 are all "album". Both the
// server's script and the test loop choose through here, which keeps the two processes in step.
const RunKind& KindOf(int run) {
  static const std::vector<RunKind> kinds = Kinds();
  return kinds[static_cast<std::size_t>(run) % kinds.size()];
}

// Flattens the runs into one list of exchanges in run order. A redirect run adds two and a refused
// run none, so a run that connected more or less often than its kind says would shift the replies
// of those after it.
std::vector<Exchange> Script(int runs) {
  std::vector<Exchange> script;
  for (int run = 0; run < runs; ++run) {
    for (const Exchange& exchange : KindOf(run).exchanges) script.push_back(exchange);
  }
  return script;
}

// The server in a child process: it writes its port to the pipe and stops when the pipe that
// it reads from is closed.
struct ServerProcess {
  pid_t pid = -1;
  int control = -1;  // closing it stops the server
  unsigned short port = 0;

  // If a pipe or the fork fails, pid stays at or becomes -1, which the test checks before its
  // first run.
  explicit ServerProcess(int runs) {
    int portPipe[2];
    int controlPipe[2];
    if (::pipe(portPipe) != 0 || ::pipe(controlPipe) != 0) return;
    pid = ::fork();
    if (pid == 0) {
      ::close(portPipe[0]);
      ::close(controlPipe[1]);
      {
        // The inner block destroys the server before _exit, which runs no destructors and does not
        // flush stdio buffers inherited from the parent.
        ScriptedServer server(Script(runs));
        const unsigned short serverPort = server.port();
        [[maybe_unused]] auto written = ::write(portPipe[1], &serverPort, sizeof serverPort);
        char byte;
        // Blocks until end of file, which comes only once no write end is open; that is why the
        // child closed its own copy of controlPipe[1] first.
        while (::read(controlPipe[0], &byte, 1) > 0) {
        }
      }
      ::_exit(0);
    }
    ::close(portPipe[1]);
    ::close(controlPipe[0]);
    control = controlPipe[1];
    // The parent has already closed its write end, so a child that dies before writing gives end
    // of file here and port 0, not an endless wait.
    if (::read(portPipe[0], &port, sizeof port) != sizeof port) port = 0;
    ::close(portPipe[0]);
  }
  // The order matters: the child leaves its read loop only when control is closed, so waiting
  // first would hang.
  ~ServerProcess() {
    if (control >= 0) ::close(control);
    if (pid > 0) ::waitpid(pid, nullptr, 0);
  }
};

long StatusKiB(const std::string& field) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    // Matches only at the start of the line; stol then skips the blanks and stops at the unit, so
    // "VmRSS:  5120 kB" gives 5120.
    if (line.rfind(field + ":", 0) == 0) return std::stol(line.substr(field.size() + 1));
  }
  return -1;
}

TEST(Soak, ThousandRunsKeepResidentMemoryFlat) {
  const int runs = kWarmUpRuns + kSoakRuns;
  ServerProcess server(runs);
  ASSERT_GT(server.pid, 0);
  ASSERT_NE(server.port, 0);
  // Bound and not listening: every connection to it is refused, and no one else can take it.
  const int refusing = ::socket(AF_INET, SOCK_STREAM, 0);
  // The port is left zero so that the kernel picks a free one; getsockname below writes it back in
  // network byte order.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ASSERT_EQ(::bind(refusing, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::getsockname(refusing, reinterpret_cast<sockaddr*>(&address), &length), 0);

  ResponseScanner scanner;
  // The list must exist before the first run, because clearing the results dereferences it.
  scanner.PictureList = std::make_unique<StringList>();
  RequestSettings settings = test::LoopbackSettings(server.port);
  settings.replyLimit = kReplyLimit;

  long baseline = 0;
  int failures = 0;
  int wrongOutcomes = 0;
  const auto start = std::chrono::steady_clock::now();
  auto soakStart = start;
  for (int run = 0; run < runs; ++run) {
    // Runs 0 to 99 take every kind at least eleven times, so memory that is allocated once and
    // kept is already in the baseline.
    if (run == kWarmUpRuns) {
      baseline = StatusKiB("VmRSS");
      soakStart = std::chrono::steady_clock::now();
    }
    const RunKind& kind = KindOf(run);
    settings.port = kind.refused ? ntohs(address.sin_port) : server.port;
    RecordingHost host("http://photo.example/album/p_Soak" + std::to_string(run) + ".swf", scanner);
    bool succeeded = true;
    try {
      AnalysisRun(host, scanner, settings);
    } catch (const Failure&) {
      succeeded = false;
      ++failures;
    }
    // A full pane has 15 lines: the header, two section titles, the song, a blank line and ten
    // pictures. Failed runs are not held to this.
    const bool complete =
        !succeeded || (host.pane.size() == 15 && scanner.PictureList->size() == 10);
    if (succeeded != kind.succeeds || !complete || !host.runEnabled) {
      // Only the first five mismatches are described, but all are counted for the check after the
      // loop.
      if (++wrongOutcomes <= 5) ADD_FAILURE() << "run " << run << " (" << kind.name << ")";
    }
  }
  const auto soakTime = std::chrono::steady_clock::now() - soakStart;
  const long after = StatusKiB("VmRSS");
  // The peak is printed for information and not checked.
  const long peak = StatusKiB("VmHWM");
  scanner.PictureList.reset();
  ::close(refusing);

  std::printf("soak: %d runs after %d warm-up runs, %d of them failures; %.2f ms a run\n",
              kSoakRuns, kWarmUpRuns, failures,
              std::chrono::duration<double, std::milli>(soakTime).count() / kSoakRuns);
  std::printf("soak: VmRSS %ld KiB after warm-up, %ld KiB after (growth %ld KiB), VmHWM %ld KiB\n",
              baseline, after, after - baseline, peak);
  EXPECT_EQ(wrongOutcomes, 0);
  // StatusKiB gives -1 when the field is missing, which would make the growth below meaningless.
  ASSERT_GT(baseline, 0);
  EXPECT_LT(after - baseline, kAllowedGrowthKiB);
}

}  // namespace
}  // namespace zorvane
