#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class Server;
}

namespace zorvane::test {

// A loopback HTTP server on a free port that serves byte strings by path, answering Range
// requests (media pipelines seek with them). Unknown paths get 404. It remembers the raw request
// targets it was sent, so a test can see what the client really asked for.
class ToneServer {
 public:
  ToneServer();
  // The same over TLS, with the certificate chain and key in these PEM files (https addresses).
  ToneServer(const std::string& certificateFile, const std::string& keyFile);
  ~ToneServer();
  ToneServer(const ToneServer&) = delete;
  ToneServer& operator=(const ToneServer&) = delete;

  void Serve(const std::string& path, std::string body, const std::string& contentType);
  // Answers path with status and an empty body.
  void ServeStatus(const std::string& path, int status);
  // Answers path with "302 Found" and location, as it stands.
  void Redirect(const std::string& path, const std::string& location);

  int port() const { return port_; }
  std::string Url(const std::string& path) const;
  std::vector<std::string> Targets() const;

 private:
  struct Entry {
    int status = 200;
    std::string body;
    std::string contentType;
    std::string location;
  };

  void Start();

  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
  int port_ = -1;
  std::string scheme_ = "http";
  mutable std::mutex mutex_;
  std::map<std::string, Entry> entries_;
  std::vector<std::string> targets_;
};

// A port on 127.0.0.1 on which nothing listens (bound once to find it, then closed).
int ClosedPort();

}  // namespace zorvane::test
