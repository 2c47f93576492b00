#include "HttpClient.h"

#include <curl/curl.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>

#include "CurlHandles.h"
#include "Failure.h"
#include "HttpParsing.h"
#include "NameLookup.h"
#include "SocketError.h"

namespace zorvane {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr int kMaxRedirects = 15;
// libcurl builds no request head of 1 MiB or more (it fails with "Out of memory.").
constexpr std::size_t kLongestRequestHead = (std::size_t{1} << 20) - 1;
constexpr char kClosedGracefully[] = "Connection Closed Gracefully.";
constexpr char kInvalidResponse[] = "Invalid HTTP response";
constexpr char kTooManyRedirects[] = "Too many redirects";
constexpr char kTooLarge[] = "Reply larger than 256 MiB";
constexpr char kAddressTooLong[] = "Address too long for a request";

void InitCurlOnce() {
  // Thread-safe by the language's rule for local statics; curl_global_cleanup is never needed.
  static const CURLcode init = curl_global_init(CURL_GLOBAL_DEFAULT);
  if (init != CURLE_OK) throw Failure(curl_easy_strerror(init));
}

milliseconds Left(Clock::time_point deadline) {
  return std::chrono::duration_cast<milliseconds>(deadline - Clock::now());
}

}  // namespace

struct HttpClient::Transfer {
  // The current response as the callbacks have seen it so far: its head, and its body; a status
  // line after a 1xx drops the body too.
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
  SetOption(handle, CURLOPT_ERRORBUFFER, transfer_->error);
  SetOption(handle, CURLOPT_NOSIGNAL, 1L);
  SetOption(handle, CURLOPT_PROXY, "");  // never a proxy from the environment
  SetOption(handle, CURLOPT_PROTOCOLS_STR, "http,https");
  SetOption(handle, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  // Redirects are followed here, not by curl: it skips a 200 with Location and keeps a stale Host.
  SetOption(handle, CURLOPT_FOLLOWLOCATION, 0L);
  SetOption(handle, CURLOPT_HTTP_CONTENT_DECODING, 0L);  // the body's bytes as sent
  SetOption(handle, CURLOPT_PATH_AS_IS, 1L);
  SetOption(handle, CURLOPT_FORBID_REUSE, 1L);  // one connection per hop
  // The idle limit: below 1 byte/s for this long. curl's speed is a ~5 s average, so after some
  // data has come a stall may last up to 5 s more; the total limit caps a trickle.
  SetOption(handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
  SetOption(handle, CURLOPT_LOW_SPEED_TIME, idleSeconds);
  SetOption(handle, CURLOPT_HEADERFUNCTION, &Transfer::OnHeader);
  SetOption(handle, CURLOPT_HEADERDATA, transfer_.get());
  SetOption(handle, CURLOPT_WRITEFUNCTION, &Transfer::OnBody);
  SetOption(handle, CURLOPT_WRITEDATA, transfer_.get());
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

    // An empty Host: first switches curl's own Host line off; the list then goes out in order.
    const std::string lines[] = {
        "Content-Type: text/html", "Host:", "Host: " + target.host + ':' + target.port,
        "Accept: text/html, */*", "User-Agent: Mozilla/3.0 (compatible; Indy Library)"};
    // What would go out, counted before anything is looked up or sent.
    const std::string requestTarget = http::RequestTarget(target.url);
    std::size_t headSize = std::string_view("GET ").size() + requestTarget.size() +
                           std::string_view(" HTTP/1.1\r\n").size() +
                           std::string_view("\r\n").size();
    for (const std::string& line : lines) {
      if (line != "Host:") headSize += line.size() + 2;
    }
    if (headSize > kLongestRequestHead) throw Failure(kAddressTooLong);
    CurlPtr<curl_slist> headers;
    for (const std::string& line : lines) {
      curl_slist* longer = curl_slist_append(headers.get(), line.c_str());
      if (!longer) throw Failure(curl_easy_strerror(CURLE_OUT_OF_MEMORY));
      headers.release();
      headers.reset(longer);
    }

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
      if (!resolve) throw Failure(curl_easy_strerror(CURLE_OUT_OF_MEMORY));
      connectLimit = std::min(
          connectLimit - std::chrono::duration_cast<milliseconds>(Clock::now() - connectStart),
          Left(deadline));
      if (connectLimit.count() <= 0) ThrowTimedOut();
    }

    SetOption(handle, CURLOPT_URL, target.url.c_str());
    // Verbatim: libcurl itself would percent-encode the bytes of 0x80 and above of a path (in
    // lower-case hex), and the server would be asked for another name than the Location gave.
    SetOption(handle, CURLOPT_REQUEST_TARGET, requestTarget.c_str());
    SetOption(handle, CURLOPT_HTTPHEADER, headers.get());
    SetOption(handle, CURLOPT_RESOLVE, resolve.get());
    SetOption(handle, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(connectLimit.count()));
    SetOption(handle, CURLOPT_TIMEOUT_MS,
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
