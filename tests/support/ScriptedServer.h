#pragma once
// A scripted HTTP server on 127.0.0.1 for tests: each accepted connection plays the next scripted
// exchange, records the exact bytes the client sent, and answers with exact bytes and faults.
// Plain POSIX sockets and threads; every wait is bounded or ends when the server is destroyed.
//
//   ScriptedServer server({Exchange().Send("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok")});
//   ... point the client at server.port() ...
//   EXPECT_EQ(server.Requests().at(0), "GET / HTTP/1.1\r\n...\r\n\r\n");

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace zorvane::test {

// What the server does on one connection, step by step. By default it first reads the request
// head (up to and including the blank line) and ends by closing gracefully (FIN), then waits
// (bounded) for the client to close so that no unread byte turns the close into a reset.
class Exchange {
 public:
  enum class Ending { Close, Reset };
  struct Step {
    enum class Kind { Send, SendFill, Pause, Hold } kind;
    std::string bytes;      // Send
    std::size_t count = 0;  // SendFill: how many bytes
    char fill = 0;          // SendFill: which byte
    std::chrono::milliseconds pause{0};
  };

  // Do not wait for the request: act as soon as the connection is accepted ("close before
  // reading", "reset at once", or talking first, e.g. to a TLS client).
  Exchange& NoRead();
  Exchange& Send(std::string bytes);
  // count copies of one byte, sent in blocks (large bodies without a large string in the test).
  Exchange& SendFill(std::size_t count, char fill);
  Exchange& Pause(std::chrono::milliseconds pause);
  // One byte at a time with a pause after each.
  Exchange& Trickle(const std::string& bytes, std::chrono::milliseconds interval);
  // Wait, sending nothing, until ScriptedServer::Release or the server's destruction.
  Exchange& Hold();
  Exchange& Close();  // the default ending: FIN
  Exchange& Reset();  // RST (SO_LINGER 0)

  bool readRequest = true;
  std::vector<Step> steps;
  Ending ending = Ending::Close;
};

// A whole reply: read the request, send these bytes, close.
inline Exchange Reply(std::string bytes) { return Exchange().Send(std::move(bytes)); }

// Whether this machine (or network namespace) lets a server listen on ::1.
bool HasIpv6Loopback();

class ScriptedServer {
 public:
  // port 0: a free port chosen by the kernel. Connections beyond the script are read and closed.
  // host: the loopback address to listen on, as an address writes it: one of 127/8 (127.0.0.2
  // stands for another host), or "[::1]".
  explicit ScriptedServer(std::vector<Exchange> script = {}, unsigned short port = 0,
                          std::string host = "127.0.0.1");
  ~ScriptedServer();  // releases every held connection and joins every thread
  ScriptedServer(const ScriptedServer&) = delete;
  ScriptedServer& operator=(const ScriptedServer&) = delete;

  unsigned short port() const { return port_; }
  const std::string& host() const { return host_; }
  // "http://<host>:<port>" followed by path.
  std::string Address(const std::string& path = "/") const;

  // Appends an exchange for a later connection.
  void Add(Exchange exchange);

  // Bytes received on each connection, in accept order: the request head, plus whatever else the
  // client sent before it closed (that part is known once the exchange has ended).
  std::vector<std::string> Requests() const;
  std::size_t Connections() const;
  // True once n request heads (n connections, for NoRead exchanges) have arrived; false after
  // the timeout.
  bool WaitForRequests(std::size_t n, std::chrono::milliseconds timeout) const;
  // True once n exchanges have played to their end (connection closed or reset).
  bool WaitForFinished(std::size_t n, std::chrono::milliseconds timeout) const;

  // Lets held exchanges go on: one by its index in accept order, or all of them (also future ones).
  void Release(std::size_t connection);
  void ReleaseAll();

 private:
  struct Connection {
    std::string received;
    bool released = false;
  };

  void AcceptLoop();
  void Play(std::size_t index, int fd, Exchange exchange);
  bool ReadHead(std::size_t index, int fd);
  bool SendAll(int fd, const char* data, std::size_t size);
  bool Wait(std::size_t index, std::chrono::milliseconds pause, bool untilReleased);
  void Drain(std::size_t index, int fd);
  bool WaitReadable(int fd, std::chrono::milliseconds timeout);
  void Append(std::size_t index, const char* data, std::size_t size);

  int listenFd_ = -1;
  int stopFd_ = -1;  // eventfd: readable once the server stops
  std::string host_;
  unsigned short port_ = 0;

  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<Exchange> script_;
  std::vector<Connection> connections_;
  std::size_t heads_ = 0;
  std::size_t finished_ = 0;
  bool releaseAll_ = false;
  bool stopping_ = false;
  std::vector<std::thread> handlers_;
  std::thread acceptor_;
};

}  // namespace zorvane::test
