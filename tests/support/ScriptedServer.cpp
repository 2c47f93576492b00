/*
 * Plays scripted exchanges over real loopback sockets, one thread accepting and one more per
 * connection. The accept loop gives each connection an index, picks the exchange at that index and
 * starts Play, which reads the head, runs the steps and ends the connection. Records, counters and
 * release flags sit behind one mutex, and changed_ wakes those who wait on them. Stopping takes
 * two signals: stopping_ for threads waiting on changed_, and the eventfd for threads blocked in
 * poll.
 */
#include "ScriptedServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string_view>

namespace zorvane::test {
namespace {

constexpr std::size_t kMaxHead = 8 << 20;  // room for a request line with a megabyte-long id
// How long a closing exchange waits for the client to close its side.
constexpr std::chrono::milliseconds kDrainLimit{5'000};
constexpr std::size_t kFillBlock = 1 << 16;

[[noreturn]] void ThrowErrno(const char* what) {
  throw std::runtime_error(std::string(what) + ": " + std::strerror(errno));
}

// The socket address of a loopback host as an address writes it: an IPv4 address of 127/8, or
// the IPv6 loopback address in brackets.
sockaddr_storage LoopbackAddress(const std::string& host, unsigned short port) {
  sockaddr_storage storage{};
  if (host == "[::1]") {
    auto& address = reinterpret_cast<sockaddr_in6&>(storage);
    address.sin6_family = AF_INET6;
    address.sin6_port = htons(port);
    address.sin6_addr = in6addr_loopback;
    return storage;
  }
  auto& address = reinterpret_cast<sockaddr_in&>(storage);
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  if (::inet_pton(AF_INET, host.c_str(), &address.sin_addr) != 1 ||
      (ntohl(address.sin_addr.s_addr) >> 24) != 127) {
    throw std::runtime_error("not a loopback address: " + host);
  }
  return storage;
}

socklen_t SizeOf(const sockaddr_storage& address) {
  return address.ss_family == AF_INET6 ? sizeof(sockaddr_in6) : sizeof(sockaddr_in);
}

unsigned short PortOf(const sockaddr_storage& address) {
  return ntohs(address.ss_family == AF_INET6
                   ? reinterpret_cast<const sockaddr_in6&>(address).sin6_port
                   : reinterpret_cast<const sockaddr_in&>(address).sin_port);
}

}  // namespace

Exchange& Exchange::NoRead() {
  readRequest = false;
  return *this;
}

Exchange& Exchange::Send(std::string bytes) {
  steps.push_back({Step::Kind::Send, std::move(bytes)});
  return *this;
}

Exchange& Exchange::SendFill(std::size_t count, char fill) {
  steps.push_back({Step::Kind::SendFill, {}, count, fill});
  return *this;
}

Exchange& Exchange::Pause(std::chrono::milliseconds pause) {
  steps.push_back({Step::Kind::Pause, {}, 0, 0, pause});
  return *this;
}

// Two steps per byte: "ab" becomes send a, pause, send b, pause.
Exchange& Exchange::Trickle(const std::string& bytes, std::chrono::milliseconds interval) {
  for (char byte : bytes) {
    Send(std::string(1, byte));
    Pause(interval);
  }
  return *this;
}

Exchange& Exchange::Hold() {
  steps.push_back({Step::Kind::Hold, {}});
  return *this;
}

Exchange& Exchange::Close() {
  ending = Ending::Close;
  return *this;
}

Exchange& Exchange::Reset() {
  ending = Ending::Reset;
  return *this;
}

// Binds and listens before the accept thread starts, so a client may connect as soon as the
// constructor returns. A failure on the way throws, and the destructor does not run then, so
// descriptors already open are closed by hand.
ScriptedServer::ScriptedServer(std::vector<Exchange> script, unsigned short port, std::string host)
    : host_(std::move(host)), script_(std::move(script)) {
  sockaddr_storage address = LoopbackAddress(host_, port);
  listenFd_ = ::socket(address.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listenFd_ < 0) ThrowErrno("socket");
  int on = 1;
  ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  if (address.ss_family == AF_INET6) {
    ::setsockopt(listenFd_, IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof on);
  }
  if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&address), SizeOf(address)) != 0 ||
      ::listen(listenFd_, 64) != 0) {
    // close may overwrite errno, which ThrowErrno reads for its message.
    int saved = errno;
    ::close(listenFd_);
    errno = saved;
    ThrowErrno(("bind/listen on " + host_).c_str());
  }
  // With port 0 the kernel chose the number at bind; reading the address back is how port_ learns
  // it.
  socklen_t length = sizeof address;
  ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &length);
  port_ = PortOf(address);
  stopFd_ = ::eventfd(0, EFD_CLOEXEC);
  if (stopFd_ < 0) {
    ::close(listenFd_);
    ThrowErrno("eventfd");
  }
  acceptor_ = std::thread([this] { AcceptLoop(); });
}

// Sets the flag under the lock so that no waiter misses the wake-up, then makes the eventfd
// readable. Nothing reads the eventfd, so it stays readable and stops every later poll too. The
// descriptors are closed only after the joins, since the threads still use them.
ScriptedServer::~ScriptedServer() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  std::uint64_t one = 1;
  [[maybe_unused]] auto written = ::write(stopFd_, &one, sizeof one);
  acceptor_.join();
  // No new handlers start once the acceptor has ended.
  for (auto& handler : handlers_) handler.join();
  ::close(listenFd_);
  ::close(stopFd_);
}

bool HasIpv6Loopback() {
  const int fd = ::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  const sockaddr_storage address = LoopbackAddress("[::1]", 0);
  const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), SizeOf(address)) == 0;
  ::close(fd);
  return bound;
}

std::string ScriptedServer::Address(const std::string& path) const {
  return "http://" + host_ + ":" + std::to_string(port_) + path;
}

// Exchanges are looked up at accept time, so this one must be added before its connection is
// accepted; a connection already beyond the script has taken the default exchange.
void ScriptedServer::Add(Exchange exchange) {
  std::lock_guard lock(mutex_);
  script_.push_back(std::move(exchange));
}

std::vector<std::string> ScriptedServer::Requests() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> requests;
  for (const auto& connection : connections_) requests.push_back(connection.received);
  return requests;
}

std::size_t ScriptedServer::Connections() const {
  std::lock_guard lock(mutex_);
  return connections_.size();
}

bool ScriptedServer::WaitForRequests(std::size_t n, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, timeout, [&] { return heads_ >= n; });
}

bool ScriptedServer::WaitForFinished(std::size_t n, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, timeout, [&] { return finished_ >= n; });
}

// The flag stays set, so a release that comes before the connection or before its Hold step still
// counts.
void ScriptedServer::Release(std::size_t connection) {
  {
    std::lock_guard lock(mutex_);
    if (connection >= connections_.size()) connections_.resize(connection + 1);
    connections_[connection].released = true;
  }
  changed_.notify_all();
}

void ScriptedServer::ReleaseAll() {
  {
    std::lock_guard lock(mutex_);
    releaseAll_ = true;
  }
  changed_.notify_all();
}

void ScriptedServer::AcceptLoop() {
  std::size_t accepted = 0;
  for (;;) {
    pollfd fds[2] = {{listenFd_, POLLIN, 0}, {stopFd_, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    // Stop is checked before accepting, so a waiting client cannot start another handler once the
    // server is ending.
    if (fds[1].revents != 0) return;
    int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    // Beyond the script this default stands: read the head, send nothing, close.
    Exchange exchange;
    std::size_t index = accepted++;
    {
      std::lock_guard lock(mutex_);
      // Release may have been called for this index before it connected.
      if (connections_.size() <= index) connections_.resize(index + 1);
      if (index < script_.size()) exchange = script_[index];
      // Without a head to read, the connection itself counts, or WaitForRequests would never see
      // it.
      if (!exchange.readRequest) ++heads_;
    }
    changed_.notify_all();
    // Only this thread touches handlers_ until the destructor has joined it, so no lock is needed.
    // Play takes over fd and closes it.
    handlers_.emplace_back(
        [this, index, fd, exchange = std::move(exchange)] { Play(index, fd, exchange); });
  }
}

void ScriptedServer::Play(std::size_t index, int fd, Exchange exchange) {
  // Once alive is false the remaining steps are skipped, but the connection is still closed and
  // counted as finished.
  bool alive = !exchange.readRequest || ReadHead(index, fd);
  for (const auto& step : exchange.steps) {
    if (!alive) break;
    switch (step.kind) {
      case Exchange::Step::Kind::Send:
        alive = SendAll(fd, step.bytes.data(), step.bytes.size());
        break;
      case Exchange::Step::Kind::SendFill: {
        // One block is reused: 150000 bytes go out as 65536, 65536 and 18928. A count of 0 sends
        // nothing.
        const std::string block(std::min(step.count, kFillBlock), step.fill);
        for (std::size_t left = step.count; alive && left > 0;) {
          std::size_t n = std::min(left, block.size());
          alive = SendAll(fd, block.data(), n);
          left -= n;
        }
        break;
      }
      case Exchange::Step::Kind::Pause:
        alive = Wait(index, step.pause, false);
        break;
      case Exchange::Step::Kind::Hold:
        alive = Wait(index, {}, true);
        break;
    }
  }
  if (exchange.ending == Exchange::Ending::Reset) {
    // Lingering for zero seconds makes close drop the connection with RST instead of FIN.
    linger hard{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
  } else {
    ::shutdown(fd, SHUT_WR);
    // Only the sending side is shut, so the client sees the end of the reply while its own late
    // bytes are still read and recorded.
    Drain(index, fd);
  }
  ::close(fd);
  {
    std::lock_guard lock(mutex_);
    ++finished_;
  }
  changed_.notify_all();
}

bool ScriptedServer::ReadHead(std::size_t index, int fd) {
  std::string head;
  char buffer[4096];
  while (head.size() < kMaxHead) {
    if (!WaitReadable(fd, std::chrono::milliseconds::max())) return false;
    ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    head.append(buffer, static_cast<std::size_t>(n));
    Append(index, buffer, static_cast<std::size_t>(n));
    // Searches all of head, not just the new bytes, because the blank line may be split across two
    // reads. The bytes are recorded before heads_ goes up, so a test woken by WaitForRequests
    // finds the whole head in Requests.
    if (head.find("\r\n\r\n") != std::string::npos) {
      {
        std::lock_guard lock(mutex_);
        ++heads_;
      }
      changed_.notify_all();
      return true;
    }
  }
  return false;
}

bool ScriptedServer::SendAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    pollfd fds[2] = {{fd, POLLOUT, 0}, {stopFd_, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (fds[1].revents != 0) return false;
    // MSG_NOSIGNAL turns a client that has gone into an error return rather than a SIGPIPE that
    // ends the test program. MSG_DONTWAIT keeps a full socket buffer from blocking here, where the
    // eventfd could not wake the thread. A partial send just moves data forward.
    ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      return false;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// A pause runs its full time whatever is released; only a stop cuts it short. The result is false
// only when the server is stopping, which ends the exchange.
bool ScriptedServer::Wait(std::size_t index, std::chrono::milliseconds pause, bool untilReleased) {
  std::unique_lock lock(mutex_);
  // Looks the connection up by index on each check, since a resize of connections_ may move its
  // elements while the lock is given up.
  auto done = [&] {
    return stopping_ || (untilReleased && (releaseAll_ || connections_[index].released));
  };
  if (untilReleased) {
    changed_.wait(lock, done);
  } else {
    changed_.wait_for(lock, pause, done);
  }
  return !stopping_;
}

void ScriptedServer::Drain(std::size_t index, int fd) {
  char buffer[4096];
  // One deadline covers the whole drain, so a client that keeps sending cannot prolong it.
  const auto deadline = std::chrono::steady_clock::now() + kDrainLimit;
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0 || !WaitReadable(fd, left)) return;
    ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    Append(index, buffer, static_cast<std::size_t>(n));
  }
}

// False when the server stops, on an error, or after the timeout.
bool ScriptedServer::WaitReadable(int fd, std::chrono::milliseconds timeout) {
  const int ms = timeout == std::chrono::milliseconds::max()
                     ? -1
                     : static_cast<int>(std::max<long long>(0, timeout.count()));
  for (;;) {
    pollfd fds[2] = {{fd, POLLIN, 0}, {stopFd_, POLLIN, 0}};
    int ready = ::poll(fds, 2, ms);
    if (ready < 0 && errno == EINTR) continue;
    // A hang-up or socket error also counts as ready; the recv that follows reports it.
    return ready > 0 && fds[1].revents == 0;
  }
}

// The entry exists already: AcceptLoop makes it before starting the handler.
void ScriptedServer::Append(std::size_t index, const char* data, std::size_t size) {
  std::lock_guard lock(mutex_);
  connections_[index].received.append(data, size);
}

}  // namespace zorvane::test
