#include "HttpClient.h"

#include <curl/curl.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <exception>
#include <string_view>

#include "CurlHandles.h"
#include "Failure.h"
#include "FailureTexts.h"
#include "HttpParsing.h"
#include "NameLookup.h"
#include "SystemErrorTexts.h"

namespace zorvane {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr int kMaxRedirects = 15;
// libcurl builds no request head of 1 MiB or more (it fails with "Out of memory.").
constexpr std::size_t kLongestRequestHead = (std::size_t{1} << 20) - 1;
constexpr long kReadSize = 256L << 10;

CURLcode CurlInitialised() {
  // Thread-safe by the language's rule for local statics; curl_global_cleanup is never needed.
  static const CURLcode init = curl_global_init(CURL_GLOBAL_DEFAULT);
  return init;
}

void InitCurlOnce() {
  const CURLcode init = CurlInitialised();
  if (init != CURLE_OK) throw Failure(curl_easy_strerror(init));
}

milliseconds Left(Clock::time_point deadline) {
  return std::chrono::duration_cast<milliseconds>(deadline - Clock::now());
}

// The head's lines in the order they go out (an empty Host: first switches curl's own Host line
// off).
std::array<std::string, 5> HeadLines(const std::string& hostPort) {
  return {"Content-Type: text/html", "Host:", "Host: " + hostPort, "Accept: text/html, */*",
          "User-Agent: Mozilla/3.0 (compatible; Indy Library)"};
}

// Throws the request's own failure for a head libcurl could not build.
void CheckHeadSize(const std::string& requestTarget, const std::string& hostPort) {
  std::size_t headSize = std::string_view("GET ").size() + requestTarget.size() +
                         std::string_view(" HTTP/1.1\r\n").size() + std::string_view("\r\n").size();
  for (const std::string& line : HeadLines(hostPort)) {
    if (line != "Host:") headSize += line.size() + 2;
  }
  if (headSize > kLongestRequestHead) throw Failure(kAddressTooLong);
}

// The head's lines, counted before anything is looked up or sent.
CurlPtr<curl_slist> RequestHead(const http::Target& target, const std::string& requestTarget) {
  const std::string hostPort = target.host + ':' + target.port;
  CheckHeadSize(requestTarget, hostPort);
  CurlPtr<curl_slist> headers;
  for (const std::string& line : HeadLines(hostPort)) {
    curl_slist* longer = curl_slist_append(headers.get(), line.c_str());
    if (!longer) throw Failure(curl_easy_strerror(CURLE_OUT_OF_MEMORY));
    headers.release();
    headers.reset(longer);
  }
  return headers;
}

// The host's addresses as CURLOPT_RESOLVE takes them, looked up within connectLimit, which keeps
// what the look-up left of it; none for an address literal, or for a scheme libcurl refuses.
// curl's resolver gives no error number; ours gives the resolver's code and text.
CurlPtr<curl_slist> ResolveHost(const http::Target& target, bool http, milliseconds& connectLimit,
                                Clock::time_point deadline) {
  if (!http || IsIpLiteral(target.host)) return {};
  const auto start = Clock::now();
  std::string entry = target.host + ':' + target.port + ':';
  const auto addresses = LookUp(target.host, target.port, connectLimit);
  for (std::size_t i = 0; i < addresses.size(); ++i) entry += (i ? "," : "") + addresses[i];
  CurlPtr<curl_slist> resolve(curl_slist_append(nullptr, entry.c_str()));
  if (!resolve) throw Failure(curl_easy_strerror(CURLE_OUT_OF_MEMORY));
  connectLimit =
      std::min(connectLimit - std::chrono::duration_cast<milliseconds>(Clock::now() - start),
               Left(deadline));
  if (connectLimit.count() <= 0) ThrowTimedOut();
  return resolve;
}

}  // namespace

struct HttpClient::HandleState {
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

  Response& Hop(const http::Target& target, milliseconds connectTimeout,
                Clock::time_point deadline);

  static std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* self) {
    auto& response = static_cast<HandleState*>(self)->response;
    const std::string_view line(data, size * count);
    if (line.starts_with("HTTP/")) response = Response{};
    response.Read(line);
    return line.size();
  }

  static std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* self) {
    auto& state = *static_cast<HandleState*>(self);
    const std::size_t n = size * count;
    if (n > state.replyLimit - std::min(state.replyLimit, state.response.body.size())) {
      state.response.tooLarge = true;
      return 0;  // ends the transfer with CURLE_WRITE_ERROR
    }
    if (state.response.body.empty()) state.ReserveBody();
    state.response.body.append(data, n);
    return n;
  }

  // Room for the whole body at its first bytes when the head gave its length, so that a large
  // reply is written once into memory of its own size instead of being moved as it grows. Only
  // a length within the limit, and never more than the product's limit: a larger one fails or
  // turns out a lie, and no room is taken for it.
  void ReserveBody() {
    curl_off_t length = -1;
    if (curl_easy_getinfo(handle.get(), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) != CURLE_OK ||
        length <= 0 || static_cast<std::uint64_t>(length) > std::min(replyLimit, kReplyLimitBytes))
      return;
    try {
      response.body.reserve(static_cast<std::size_t>(length));
    } catch (const std::exception&) {
      // No room at once: the body grows as it comes, as without a length.
    }
  }
};

HttpClient::HttpClient(const RequestSettings& settings)
    : settings_(settings), state_(std::make_unique<HandleState>()) {
  InitCurlOnce();
  state_->handle.reset(curl_easy_init());
  CURL* handle = state_->handle.get();
  if (!handle) throw Failure(curl_easy_strerror(CURLE_FAILED_INIT));
  state_->replyLimit = settings_.replyLimit;
  const long idleSeconds =
      std::max<long>(1, static_cast<long>((settings_.idleTimeout.count() + 999) / 1000));
  SetOption(handle, CURLOPT_ERRORBUFFER, state_->error);
  SetOption(handle, CURLOPT_NOSIGNAL, 1L);
  SetOption(handle, CURLOPT_PROXY, "");  // never a proxy from the environment
  SetOption(handle, CURLOPT_PROTOCOLS_STR, "http,https");
  SetOption(handle, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  // Redirects are followed here, not by curl: it skips a 200 with Location and keeps a stale Host.
  SetOption(handle, CURLOPT_FOLLOWLOCATION, 0L);
  SetOption(handle, CURLOPT_HTTP_CONTENT_DECODING, 0L);  // the body's bytes as sent
  SetOption(handle, CURLOPT_PATH_AS_IS, 1L);
  SetOption(handle, CURLOPT_FORBID_REUSE, 1L);  // one connection per hop
  // The idle limit: below 10 bytes/s for this long, a silence or a trickle alike. curl's speed is
  // an average over its last ~5 s, so after a burst of data a stall lasts up to 7 s more.
  SetOption(handle, CURLOPT_LOW_SPEED_LIMIT, 10L);
  SetOption(handle, CURLOPT_LOW_SPEED_TIME, idleSeconds);
  // Larger reads than curl's 16 KiB: a large reply comes in fewer calls.
  SetOption(handle, CURLOPT_BUFFERSIZE, kReadSize);
  SetOption(handle, CURLOPT_HEADERFUNCTION, &HandleState::OnHeader);
  SetOption(handle, CURLOPT_HEADERDATA, state_.get());
  SetOption(handle, CURLOPT_WRITEFUNCTION, &HandleState::OnBody);
  SetOption(handle, CURLOPT_WRITEDATA, state_.get());
}

HttpClient::~HttpClient() = default;

// One hop: target's request on the handle, its transfer, and the failure it ends in, if any.
HttpClient::HandleState::Response& HttpClient::HandleState::Hop(const http::Target& target,
                                                                milliseconds connectTimeout,
                                                                Clock::time_point deadline) {
  const bool http = target.scheme == "http" || target.scheme == "https";
  const std::string requestTarget = http::RequestTarget(target.url);
  CurlPtr<curl_slist> head = RequestHead(target, requestTarget);
  milliseconds connectLimit = std::min(connectTimeout, Left(deadline));
  if (connectLimit.count() <= 0) ThrowTimedOut();
  CurlPtr<curl_slist> addresses = ResolveHost(target, http, connectLimit, deadline);

  CURL* easy = handle.get();
  SetOption(easy, CURLOPT_URL, target.url.c_str());
  // Verbatim: libcurl itself would percent-encode the bytes of 0x80 and above of a path (in
  // lower-case hex), and the server would be asked for another name than the Location gave.
  SetOption(easy, CURLOPT_REQUEST_TARGET, requestTarget.c_str());
  SetOption(easy, CURLOPT_HTTPHEADER, head.get());
  SetOption(easy, CURLOPT_RESOLVE, addresses.get());
  SetOption(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(connectLimit.count()));
  SetOption(easy, CURLOPT_TIMEOUT_MS,
            static_cast<long>(std::max<long long>(1, Left(deadline).count())));
  headers = std::move(head);
  resolve = std::move(addresses);
  response = {};
  error[0] = '\0';

  TransferResult result;
  result.code = curl_easy_perform(easy);
  curl_easy_getinfo(easy, CURLINFO_OS_ERRNO, &result.osError);
  result.curlError = error;
  result.http = http;
  result.headersEnded = response.headersEnded;
  result.tooLarge = response.tooLarge;
  ThrowIfFailed(result);
  return response;
}

// The redirect loop: each Location is resolved against the address that gave it. The C library
// answers in the C locale meanwhile: libcurl's messages carry strerror's text ("Recv failure:
// Connection reset by peer" for a reset in a TLS handshake), which would be the desktop's language.
std::string HttpClient::Get(const std::string& address) {
  const CLocaleScope english;
  const auto deadline = Clock::now() + settings_.totalTimeout;
  std::string current = address;
  for (int redirects = 0;; ++redirects) {
    // Its head, as far as it is known before the address is parsed: curl_url takes no address
    // of more than 8,000,000 bytes, a head far beyond the longest libcurl builds.
    CheckHeadSize(http::RequestTarget(current), {});
    HandleState::Response& response =
        state_->Hop(http::ParseTarget(current), settings_.connectTimeout, deadline);
    if (HandleRedirects && !response.location.empty()) {
      if (redirects == kMaxRedirects) throw Failure(kTooManyRedirects);
      current = http::ResolveLocation(current, response.location);
      continue;
    }
    long code = 0;
    curl_easy_getinfo(state_->handle.get(), CURLINFO_RESPONSE_CODE, &code);
    if (code >= 200 && code <= 299) return std::move(response.body);
    throw Failure(response.statusLine);
  }
}

void PrepareHttpClients() { CurlInitialised(); }

}  // namespace zorvane
