/*
 * Serves test content over HTTP or HTTPS on the loopback address, from a thread of its own. Tests
 * register a body, a bare status or a redirect for each path, before or between requests, and the
 * request handler looks the path up and notes the target asked for. One mutex guards both the
 * table and the notes, since the handler runs on the server's threads. A separate helper supplies
 * a port on which nothing listens.
 */
#include "ToneServer.h"

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

namespace zorvane::test {

ToneServer::ToneServer() : server_(std::make_unique<httplib::Server>()) { Start(); }

ToneServer::ToneServer(const std::string& certificateFile, const std::string& keyFile)
    : server_(std::make_unique<httplib::SSLServer>(certificateFile.c_str(), keyFile.c_str())),
      scheme_("https") {
  // Checked before Start, because a server whose certificate or key did not load cannot serve.
  if (!server_->is_valid()) throw std::runtime_error("tone server: cannot read " + keyFile);
  Start();
}

void ToneServer::Start() {
  server_->Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
    std::lock_guard lock(mutex_);
    // The target keeps the query string while the lookup uses the path alone: "/a.wav?x=1" is
    // noted whole and answered as "/a.wav". Unknown paths are noted too.
    targets_.push_back(request.target);
    const auto found = entries_.find(request.path);
    if (found == entries_.end()) {
      response.status = 404;
      response.set_content("not here", "text/plain");
      return;
    }
    if (found->second.status != 200) {
      response.status = found->second.status;
      if (!found->second.location.empty()) response.set_header("Location", found->second.location);
      return;
    }
    // Left unset, the status becomes 206 for a Range request.
    response.set_header("Accept-Ranges", "bytes");
    response.set_content(found->second.body, found->second.contentType.c_str());
  });
  // Binding happens before the thread starts, so port_ is already set when the constructor returns
  // and Url can use it.
  port_ = server_->bind_to_any_port("127.0.0.1");
  if (port_ <= 0) throw std::runtime_error("tone server: cannot bind 127.0.0.1");
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  // Waits at most 500 * 10 ms, about 5 s, for the listening thread to come up.
  for (int i = 0; i < 500 && !server_->is_running(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (!server_->is_running()) throw std::runtime_error("tone server: did not start");
}

ToneServer::~ToneServer() {
  // Stopping makes listen_after_bind return, which lets the join finish; the thread must be gone
  // before the members its handler uses are destroyed.
  server_->stop();
  thread_.join();
}

void ToneServer::Serve(const std::string& path, std::string body, const std::string& contentType) {
  std::lock_guard lock(mutex_);
  // Registering a path again replaces its earlier entry, whichever of the three calls made it.
  entries_[path] = Entry{200, std::move(body), contentType, {}};
}

void ToneServer::ServeStatus(const std::string& path, int status) {
  std::lock_guard lock(mutex_);
  entries_[path] = Entry{status, {}, {}, {}};
}

void ToneServer::Redirect(const std::string& path, const std::string& location) {
  std::lock_guard lock(mutex_);
  entries_[path] = Entry{302, {}, {}, location};
}

std::string ToneServer::Url(const std::string& path) const {
  return scheme_ + "://127.0.0.1:" + std::to_string(port_) + path;
}

std::vector<std::string> ToneServer::Targets() const {
  std::lock_guard lock(mutex_);
  return targets_;
}

// Binding to port 0 lets the kernel choose a free port, which getsockname reads back. The socket
// never listens and is closed, so connections are refused as long as no other program takes the
// port.
int ClosedPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) throw std::runtime_error("socket failed");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  socklen_t length = sizeof address;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    ::close(fd);
    throw std::runtime_error("bind failed");
  }
  ::close(fd);
  return ntohs(address.sin_port);
}

}  // namespace zorvane::test
