/*
 * Builds the reply bytes HTTP tests serve and works out, on the machine at hand, the failures they
 * should expect. The reply builders are pure string work. The rest probe the system with real
 * sockets, the resolver or a plain libcurl transfer, so their answers depend on the network the
 * test runs in.
 */
#include "HttpReplies.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <locale.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace zorvane::test {

std::string Ok(const std::string& body) {
  return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// The size line is in hex: 26 bytes with extension ";a=b" start with "1a;a=b". Empty bytes would
// give size 0, which already marks the last chunk.
std::string Chunked(const std::string& bytes, const std::string& extension) {
  char size[32];
  std::snprintf(size, sizeof size, "%zx", bytes.size());
  return size + extension + "\r\n" + bytes + "\r\n0\r\n\r\n";
}

std::string AllByteValues() {
  std::string bytes;
  for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
  return bytes;
}

// Binding to port 0 lets the kernel pick a free port. The socket never listens and is closed
// before the number is returned.
unsigned short RefusedPort() {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(fd);
  return ntohs(address.sin_port);
}

std::string ResolverText(const std::string& host) {
  addrinfo hints{};
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  const int code = ::getaddrinfo(host.c_str(), "80", &hints, &found);
  if (found) ::freeaddrinfo(found);
  if (code == 0) return host + " resolved";
  // The texts as the README gives them, written out: built with gai_strerror, as the program
  // builds them, they would follow the program into any locale's language.
  switch (code) {
    case EAI_NONAME:
      return "Socket Error # -2\r\nName or service not known";
    case EAI_AGAIN:  // no name server reachable (a loopback-only network)
      return "Socket Error # -3\r\nTemporary failure in name resolution";
  }
  return "resolver code " + std::to_string(code) + " for " + host + ", not one the README names";
}

bool NetworkUnreachable(const char* address) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  // Non-blocking, so a routable address yields EINPROGRESS at once and counts as not unreachable.
  to.sin_port = htons(9);
  ::inet_pton(AF_INET, address, &to.sin_addr);
  const bool unreachable =
      ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0 && errno == ENETUNREACH;
  ::close(fd);
  return unreachable;
}

namespace {

std::string PlainTransferText(const std::string& address) {
  CURL* curl = curl_easy_init();
  if (!curl) return "curl_easy_init failed";
  char error[CURL_ERROR_SIZE] = {};
  curl_easy_setopt(curl, CURLOPT_URL, address.c_str());
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
  curl_easy_setopt(curl, CURLOPT_PROXY, "");
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, 5000L);
  const CURLcode rc = curl_easy_perform(curl);
  curl_easy_cleanup(curl);
  if (rc == CURLE_OK) return "libcurl succeeded";
  // The buffer stays empty when libcurl has no detail to add; the generic text for the code stands
  // in.
  return error[0] ? error : curl_easy_strerror(rc);
}

}  // namespace

std::string LibcurlText(const std::string& address) {
  // In the C locale, where libcurl's messages are English whatever the test's locale: the
  // program promises them so.
  const locale_t english = ::newlocale(LC_ALL_MASK, "C", locale_t{});
  // uselocale switches the calling thread only. The old locale must be back before the new one is
  // freed.
  const locale_t before = ::uselocale(english);
  const std::string text = PlainTransferText(address);
  ::uselocale(before);
  ::freelocale(english);
  return text;
}

}  // namespace zorvane::test
