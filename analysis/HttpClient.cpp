#include "HttpClient.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <netdb.h>
#include <sys/socket.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

#include "Failure.h"
#include "HttpParsing.h"

namespace zorvane {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr int kMaxRedirects = 15;
constexpr char kClosedGracefully[] = "Connection Closed Gracefully.";
constexpr char kInvalidResponse[] = "Invalid HTTP response";
constexpr char kTooManyRedirects[] = "Too many redirects";
constexpr char kTooLarge[] = "Reply larger than 256 MiB";

std::string SocketError(int code, const char* text) {
  return "Socket Error # " + std::to_string(code) + "\r\n" + text;
}

[[noreturn]] void ThrowTimedOut() {
  throw Failure(SocketError(ETIMEDOUT, std::strerror(ETIMEDOUT)));
}

void InitCurlOnce() {
  // Thread-safe by the language's rule for local statics; curl_global_cleanup is never needed.
  static const CURLcode init = curl_global_init(CURL_GLOBAL_DEFAULT);
  if (init != CURLE_OK) throw Failure(curl_easy_strerror(init));
}

std::string_view TrimBytes(std::string_view text) {
  while (!text.empty() && static_cast<unsigned char>(text.front()) <= 0x20) text.remove_prefix(1);
  while (!text.empty() && static_cast<unsigned char>(text.back()) <= 0x20) text.remove_suffix(1);
  return text;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() &&
         std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
           return std::tolower(static_cast<unsigned char>(a)) ==
                  std::tolower(static_cast<unsigned char>(b));
         });
}

milliseconds Left(Clock::time_point deadline) {
  return std::chrono::duration_cast<milliseconds>(deadline - Clock::now());
}

struct CurlDeleter {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
  void operator()(char* text) const { curl_free(text); }
};
template <typename T>
using CurlPtr = std::unique_ptr<T, CurlDeleter>;

std::string UrlPart(CURLU* url, CURLUPart part, unsigned flags = 0) {
  char* text = nullptr;
  CURLUcode rc = curl_url_get(url, part, &text, flags);
  if (rc != CURLUE_OK) throw Failure(curl_url_strerror(rc));
  return CurlPtr<char>(text).get();
}

bool IsIpLiteral(const std::string& host) {
  unsigned char buffer[sizeof(in6_addr)];
  return inet_pton(AF_INET, host.c_str(), buffer) == 1 || (!host.empty() && host.front() == '[');
}

// getaddrinfo with a bound: it runs on its own thread, which is left to finish alone when the
// bound passes first (glibc's resolver cannot be interrupted).
std::vector<std::string> LookUp(const std::string& host, const std::string& port,
                                milliseconds timeout) {
  struct Lookup {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    int code = 0;
    int error = 0;
    std::vector<std::string> addresses;
  };
  auto lookup = std::make_shared<Lookup>();
  std::thread([lookup, host, port] {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    int code = getaddrinfo(host.c_str(), port.c_str(), &hints, &found);
    int error = errno;
    std::vector<std::string> addresses;
    for (addrinfo* entry = code == 0 ? found : nullptr; entry; entry = entry->ai_next) {
      char text[INET6_ADDRSTRLEN] = {};
      if (entry->ai_family == AF_INET) {
        inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(entry->ai_addr)->sin_addr, text,
                  sizeof text);
        addresses.emplace_back(text);
      } else if (entry->ai_family == AF_INET6) {
        inet_ntop(AF_INET6, &reinterpret_cast<sockaddr_in6*>(entry->ai_addr)->sin6_addr, text,
                  sizeof text);
        addresses.push_back(std::string("[") + text + "]");
      }
    }
    if (found) freeaddrinfo(found);
    std::lock_guard lock(lookup->mutex);
    lookup->finished = true;
    lookup->code = code;
    lookup->error = error;
    lookup->addresses = std::move(addresses);
    lookup->done.notify_all();
  }).detach();

  std::unique_lock lock(lookup->mutex);
  if (!lookup->done.wait_for(lock, timeout, [&] { return lookup->finished; })) ThrowTimedOut();
  if (lookup->code == EAI_SYSTEM)
    throw Failure(SocketError(lookup->error, std::strerror(lookup->error)));
  if (lookup->code != 0) throw Failure(SocketError(lookup->code, gai_strerror(lookup->code)));
  if (lookup->addresses.empty()) throw Failure(SocketError(EAI_NONAME, gai_strerror(EAI_NONAME)));
  return lookup->addresses;
}

}  // namespace

namespace http {

Target ParseTarget(const std::string& address) {
  CurlPtr<CURLU> url(curl_url());
  if (!url) throw Failure(curl_easy_strerror(CURLE_OUT_OF_MEMORY));
  CURLUcode rc = curl_url_set(url.get(), CURLUPART_URL, address.c_str(), 0);
  if (rc != CURLUE_OK) throw Failure(curl_url_strerror(rc));
  return {address, UrlPart(url.get(), CURLUPART_SCHEME), UrlPart(url.get(), CURLUPART_HOST),
          UrlPart(url.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT)};
}

// The address that a Location (already trimmed, not empty) points to, seen from current.
std::string ResolveLocation(const std::string& current, const std::string& location) {
  CurlPtr<CURLU> url(curl_url());
  if (!url) throw Failure(curl_easy_strerror(CURLE_OUT_OF_MEMORY));
  CURLUcode rc = curl_url_set(url.get(), CURLUPART_URL, current.c_str(), 0);
  if (rc != CURLUE_OK) throw Failure(curl_url_strerror(rc));
  // curl_url resolves "#frag" alone against the base's directory instead of the base itself:
  // set only the fragment, encoded like the bytes of any other Location.
  if (location.front() == '#') {
    rc = curl_url_set(url.get(), CURLUPART_FRAGMENT, location.c_str() + 1, CURLU_URLENCODE);
  } else {
    rc = curl_url_set(url.get(), CURLUPART_URL, location.c_str(), CURLU_URLENCODE);
  }
  if (rc != CURLUE_OK) throw Failure(curl_url_strerror(rc));
  return UrlPart(url.get(), CURLUPART_URL);
}

void ResponseHead::Read(std::string_view line) {
  if (line.starts_with("HTTP/")) {
    *this = ResponseHead{};
    statusLine = line.substr(0, line.find_first_of("\r\n"));
    const auto space = statusLine.find(' ');
    if (space != std::string::npos) code = std::atoi(statusLine.c_str() + space + 1);
    inHeaders = true;
  } else if (line == "\r\n" || line == "\n") {
    if (inHeaders && code >= 200) headersEnded = true;
    inHeaders = false;
  } else if (inHeaders && StartsWithNoCase(line, "location:")) {
    // Only inside the header block: trailers of a chunked body do not redirect.
    location = TrimBytes(line.substr(9));
  }
}

}  // namespace http

struct HttpClient::Transfer {
  // What the header and body callbacks learn about the current response. A new status line
  // (after a 1xx) starts over.
  struct Response : http::ResponseHead {
    std::string body;
    bool tooLarge = false;
  };

  CurlPtr<CURL> handle;
  CurlPtr<curl_slist> headers;
  CurlPtr<curl_slist> resolve;
  char error[CURL_ERROR_SIZE] = {};
  Response response;
  std::size_t replyLimit = 0;

  static std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* self) {
    auto& response = static_cast<Transfer*>(self)->response;
    const std::string_view line(data, size * count);
    if (line.starts_with("HTTP/")) response = Response{};
    response.Read(line);
    return line.size();
  }

  static std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* self) {
    auto& transfer = *static_cast<Transfer*>(self);
    const std::size_t n = size * count;
    if (n > transfer.replyLimit - std::min(transfer.replyLimit, transfer.response.body.size())) {
      transfer.response.tooLarge = true;
      return 0;  // ends the transfer with CURLE_WRITE_ERROR
    }
    transfer.response.body.append(data, n);
    return n;
  }
};

HttpClient::HttpClient(const RequestSettings& settings)
    : settings_(settings), transfer_(std::make_unique<Transfer>()) {
  InitCurlOnce();
  transfer_->handle.reset(curl_easy_init());
  CURL* handle = transfer_->handle.get();
  if (!handle) throw Failure(curl_easy_strerror(CURLE_FAILED_INIT));
  transfer_->replyLimit = settings_.replyLimit;
  const long idleSeconds =
      std::max<long>(1, static_cast<long>((settings_.idleTimeout.count() + 999) / 1000));
  curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, transfer_->error);
  curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(handle, CURLOPT_PROXY, "");  // never a proxy from the environment
  curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(handle, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  // Redirects are followed here, not by curl: it skips a 200 with Location and keeps a stale Host.
  curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(handle, CURLOPT_HTTP_CONTENT_DECODING, 0L);  // the body's bytes as sent
  curl_easy_setopt(handle, CURLOPT_PATH_AS_IS, 1L);
  curl_easy_setopt(handle, CURLOPT_FORBID_REUSE, 1L);  // one connection per hop
  // The idle limit: below 1 byte/s for this long. curl's speed is a ~5 s average, so after some
  // data has come a stall may last up to 5 s more; the total limit caps a trickle.
  curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, idleSeconds);
  curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, &Transfer::OnHeader);
  curl_easy_setopt(handle, CURLOPT_HEADERDATA, transfer_.get());
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &Transfer::OnBody);
  curl_easy_setopt(handle, CURLOPT_WRITEDATA, transfer_.get());
}

HttpClient::~HttpClient() = default;

std::string HttpClient::Get(const std::string& address) {
  const auto deadline = Clock::now() + settings_.totalTimeout;
  Transfer& transfer = *transfer_;
  CURL* handle = transfer.handle.get();
  std::string current = address;
  for (int redirects = 0;; ++redirects) {
    const http::Target target = http::ParseTarget(current);
    const bool http = target.scheme == "http" || target.scheme == "https";

    const auto connectStart = Clock::now();
    auto connectLimit = std::min(settings_.connectTimeout, Left(deadline));
    if (connectLimit.count() <= 0) ThrowTimedOut();
    CurlPtr<curl_slist> resolve;
    if (http && !IsIpLiteral(target.host)) {
      // curl's resolver gives no error number; ours gives the resolver's code and text.
      std::string entry = target.host + ':' + target.port + ':';
      const auto addresses = LookUp(target.host, target.port, connectLimit);
      for (std::size_t i = 0; i < addresses.size(); ++i) entry += (i ? "," : "") + addresses[i];
      resolve.reset(curl_slist_append(nullptr, entry.c_str()));
      connectLimit = std::min(
          connectLimit - std::chrono::duration_cast<milliseconds>(Clock::now() - connectStart),
          Left(deadline));
      if (connectLimit.count() <= 0) ThrowTimedOut();
    }

    // An empty Host: first switches curl's own Host line off; the list then goes out in order.
    CurlPtr<curl_slist> headers;
    for (const std::string& line :
         {std::string("Content-Type: text/html"), std::string("Host:"),
          "Host: " + target.host + ':' + target.port, std::string("Accept: text/html, */*"),
          std::string("User-Agent: Mozilla/3.0 (compatible; Indy Library)")}) {
      curl_slist* longer = curl_slist_append(headers.get(), line.c_str());
      if (!longer) throw Failure(curl_easy_strerror(CURLE_OUT_OF_MEMORY));
      headers.release();
      headers.reset(longer);
    }
    curl_easy_setopt(handle, CURLOPT_URL, target.url.c_str());
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(handle, CURLOPT_RESOLVE, resolve.get());
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(connectLimit.count()));
    curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS,
                     static_cast<long>(std::max<long long>(1, Left(deadline).count())));
    transfer.headers = std::move(headers);
    transfer.resolve = std::move(resolve);
    transfer.response = {};
    transfer.error[0] = '\0';

    const CURLcode rc = curl_easy_perform(handle);
    long osError = 0;
    curl_easy_getinfo(handle, CURLINFO_OS_ERRNO, &osError);
    Transfer::Response& response = transfer.response;
    if (response.tooLarge) throw Failure(kTooLarge);
    switch (rc) {
      case CURLE_OK:
        // curl reports success when the server closes inside the headers.
        if (!response.headersEnded) throw Failure(kClosedGracefully);
        break;
      case CURLE_OPERATION_TIMEDOUT:
        ThrowTimedOut();
      case CURLE_GOT_NOTHING:
      case CURLE_PARTIAL_FILE:
        throw Failure(kClosedGracefully);
      case CURLE_UNSUPPORTED_PROTOCOL:  // for http(s): curl's verdict on the first line
      case CURLE_WEIRD_SERVER_REPLY:
        if (http) throw Failure(kInvalidResponse);
        break;
      case CURLE_COULDNT_CONNECT:
      case CURLE_SEND_ERROR:
      case CURLE_RECV_ERROR:
        if (osError != 0) {
          throw Failure(
              SocketError(static_cast<int>(osError), std::strerror(static_cast<int>(osError))));
        }
        break;
      default:
        break;
    }
    if (rc != CURLE_OK) throw Failure(transfer.error[0] ? transfer.error : curl_easy_strerror(rc));

    if (HandleRedirects && !response.location.empty()) {
      if (redirects == kMaxRedirects) throw Failure(kTooManyRedirects);
      current = http::ResolveLocation(current, response.location);
      continue;
    }
    long code = 0;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &code);
    if (code >= 200 && code <= 299) return std::move(response.body);
    throw Failure(response.statusLine);
  }
}

}  // namespace zorvane
