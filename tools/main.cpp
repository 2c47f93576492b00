// zorvane-site: a stand-in for the video site's play-data endpoint and its media, on loopback.
#include <httplib.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QGuiApplication>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "Albums.h"
#include "Site.h"

namespace {

using zorvane::site::Albums;

constexpr char kBindHost[] = "127.0.0.1";

void PrintHelp() {
  std::printf(
      "usage: zorvane-site --port N\n"
      "\n"
      "Serves the play-data endpoint GET /photo2video/_.php?a=play&id=ID on %s:N (N = 0 picks\n"
      "a free port), the albums' songs and pictures under /media/, and a page for every album\n"
      "address under /album/. Prints each request it serves; stops on SIGINT or SIGTERM.\n"
      "\n"
      "Albums (address: http://%s:N/album/p_ID.swf):\n",
      kBindHost, kBindHost);
  for (const auto& album : Albums()) {
    std::printf("  %-8s %s\n", album.id.c_str(), album.description.c_str());
  }
  std::printf("  any other id answers 404 Not Found\n");
}

bool ParsePort(const char* text, int& port) {
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || value < 0 || value > 65535) return false;
  port = static_cast<int>(value);
  return true;
}

// The port from --port N; returns the exit code when the program is to end at once (help, a
// wrong argument), -1 when it goes on.
int ParseArguments(int argc, char** argv, int& port) {
  port = -1;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      PrintHelp();
      return 0;
    }
    if (std::strcmp(argv[i], "--port") == 0 && i + 1 < argc && ParsePort(argv[i + 1], port)) {
      ++i;
      continue;
    }
    std::fprintf(stderr, "zorvane-site: unexpected argument '%s' (try --help)\n", argv[i]);
    return 2;
  }
  if (port < 0) {
    std::fprintf(stderr, "zorvane-site: --port N is required (try --help)\n");
    return 2;
  }
  return -1;
}

// Every thread started after this (Qt's, httplib's) inherits the blocked signals, so only sigwait
// sees SIGINT and SIGTERM and the stop happens outside any signal handler.
sigset_t BlockStopSignals() {
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  return stopSignals;
}

// The port the server listens on (a free one for port 0), or -1 when it cannot listen.
int Bind(httplib::Server& server, int port) {
  // SO_REUSEADDR only: httplib's default adds SO_REUSEPORT, which would let a second site share
  // a taken port and split the requests with the first instead of failing.
  server.set_socket_options([](int sock) {
    int yes = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  });
  server.set_keep_alive_timeout(2);  // an idle player connection must not hold up a stop for long
  if (port == 0) return server.bind_to_any_port(kBindHost);
  return server.bind_to_port(kBindHost, port) ? port : -1;
}

void PrintAlbumAddresses(const std::string& origin) {
  std::printf("zorvane-site: listening on %s\n", origin.c_str());
  for (const auto& album : Albums()) {
    std::printf("  %s/album/p_%s.swf  %s\n", origin.c_str(), album.id.c_str(),
                album.description.c_str());
  }
}

}  // namespace

int main(int argc, char** argv) {
  int port = -1;
  if (const int exitCode = ParseArguments(argc, argv, port); exitCode >= 0) return exitCode;
  sigset_t stopSignals = BlockStopSignals();

  // The pictures are painted with Qt; the site never shows a window. Qt gets no real argv so it
  // interprets none of our options.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  int qtArgc = 1;
  char qtName[] = "zorvane-site";
  char* qtArgv[] = {qtName, nullptr};
  QGuiApplication qt(qtArgc, qtArgv);

  const zorvane::site::MediaStore media = zorvane::site::MakeMedia();

  httplib::Server server;
  const int bound = Bind(server, port);
  if (bound <= 0) {
    std::fprintf(stderr, "zorvane-site: cannot listen on %s:%d: %s\n", kBindHost, port,
                 std::strerror(errno));
    return 1;
  }
  const std::string origin = std::string("http://") + kBindHost + ":" + std::to_string(bound);
  zorvane::site::StopSignal stop;
  zorvane::site::AddRoutes(server, media, origin, stop);

  std::atomic<bool> listenerEnded = false;
  std::thread listener([&server, &listenerEnded] {
    server.listen_after_bind();
    listenerEnded = true;
    // Listening ended without a stop request (an accept failure): wake the main thread.
    kill(getpid(), SIGTERM);
  });
  // httplib's stop() does nothing until the listener runs, so a signal taken before that would
  // leave join() waiting on an accept() for ever. "listening" is printed only once it runs.
  while (!server.is_running() && !listenerEnded) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  PrintAlbumAddresses(origin);

  int received = 0;
  sigwait(&stopSignals, &received);
  stop.Raise();
  server.stop();
  listener.join();
  std::printf("zorvane-site: stopped (%s)\n", received == SIGINT ? "SIGINT" : "SIGTERM");
  return 0;
}
