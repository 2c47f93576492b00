// The play-data request's failure texts on the real libcurl client against scripted loopback
// servers: every failure a request meets, its exact text, and the limits of its waits.

#include <gtest/gtest.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "CurlHandles.h"
#include "FailureTexts.h"
#include "HttpReplies.h"
#include "RequestChecks.h"
#include "SystemErrorTexts.h"

namespace zorvane {
namespace {

using namespace std::chrono_literals;
using namespace test;

// ---------------------------------------------------------------------------------------------
// Failure texts.

struct FailureCase {
  const char* name;
  Exchange exchange;
  std::string result;
};
void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.name; }

class Failures : public testing::TestWithParam<FailureCase> {};

TEST_P(Failures, CarryTheExactText) {
  ScriptedServer server({GetParam().exchange});
  RequestSettings settings = Loopback(server);
  settings.idleTimeout = 1s;
  EXPECT_EQ(Fetch(settings, server.Address("/")), GetParam().result);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, Failures,
    testing::Values(
        FailureCase{"NotFound", Reply("HTTP/1.1 404 Not Found\r\nContent-Length: 3\r\n\r\nnah"),
                    "failure: HTTP/1.1 404 Not Found"},
        FailureCase{"NoReason", Reply("HTTP/1.0 500\r\n\r\n"), "failure: HTTP/1.0 500"},
        FailureCase{"TrailingSpaces", Reply("HTTP/1.1 503 Busy  \r\nContent-Length: 0\r\n\r\n"),
                    "failure: HTTP/1.1 503 Busy  "},
        FailureCase{"OddCode", Reply("HTTP/1.1 999 Odd\r\nContent-Length: 0\r\n\r\n"),
                    "failure: HTTP/1.1 999 Odd"},
        FailureCase{"RedirectWithoutLocation",
                    Reply("HTTP/1.1 302 Found\r\nContent-Length: 0\r\n\r\n"),
                    "failure: HTTP/1.1 302 Found"},
        FailureCase{"RedirectWithEmptyLocation",
                    Reply("HTTP/1.1 301 Moved\r\nLocation:  \r\nContent-Length: 0\r\n\r\n"),
                    "failure: HTTP/1.1 301 Moved"},
        FailureCase{"NotModified", Reply("HTTP/1.1 304 Not Modified\r\n\r\n"),
                    "failure: HTTP/1.1 304 Not Modified"},
        FailureCase{"CloseBeforeReading", Exchange().NoRead(), kClosed},
        FailureCase{"CloseWithoutAnswer", Exchange(), kClosed},
        FailureCase{"CloseInsideStatusLine", Reply("HTTP/1.1 20"), kClosed},
        FailureCase{"CloseAfterStatusLine", Reply("HTTP/1.1 200 OK\r\n"), kClosed},
        FailureCase{"CloseInsideHeaderLine", Reply("HTTP/1.1 200 OK\r\nContent-Le"), kClosed},
        FailureCase{"CloseBeforeBlankLine", Reply("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n"),
                    kClosed},
        FailureCase{"CloseAfterContinue", Reply("HTTP/1.1 100 Continue\r\n\r\n"), kClosed},
        FailureCase{"ShortBody", Reply("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc"),
                    kClosed},
        FailureCase{"CutChunk",
                    Reply("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhel"),
                    kClosed},
        FailureCase{"NoLastChunk",
                    Reply("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n"),
                    kClosed},
        FailureCase{"ResetAtOnce", Exchange().NoRead().Reset(), kReset},
        FailureCase{"ResetAfterReading", Exchange().Reset(), kReset},
        FailureCase{"ResetInsideHeaders", Exchange().Send("HTTP/1.1 200 OK\r\nX: ").Reset(),
                    kReset},
        FailureCase{"ResetInsideBody",
                    Exchange().Send("HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\nabc").Reset(),
                    kReset},
        FailureCase{"Garbage", Reply("hello there\r\n\r\n"), kInvalid},
        FailureCase{"Http09", Reply("<html>song=\"a.mp3\" ></html>"), kInvalid},
        FailureCase{"CodeBelow100", Reply("HTTP/1.1 099 Low\r\nContent-Length: 0\r\n\r\n"),
                    kInvalid},
        FailureCase{"NoCode", Reply("HTTP/1.1 OK\r\nContent-Length: 0\r\n\r\n"), kInvalid},
        // Idle (1 s here): a reply that would come after a long silence is never read.
        FailureCase{"Stall", Exchange().Pause(10s).Send(Ok("late")), kTimedOut},
        FailureCase{
            "StallInsideHeaders",
            Exchange().Send("HTTP/1.1 200 OK\r\n").Pause(10s).Send("Content-Length: 0\r\n\r\n"),
            kTimedOut}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Failures, RefusedConnectionGivesTheSocketError) {
  RequestSettings settings;
  settings.host = "127.0.0.1";
  settings.port = test::RefusedPort();
  EXPECT_EQ(Fetch(settings, PlayDataAddress(settings, "x")),
            "failure: Socket Error # 111\r\nConnection refused");
}

TEST(Failures, UnresolvableNameGivesTheResolversCodeAndText) {
  const std::string host = "no-such-host.zorvane.invalid";
  const std::string expected = test::ResolverText(host);
  ASSERT_EQ(expected.rfind("Socket Error # -", 0), 0u) << expected;

  RequestSettings settings;
  settings.host = host;
  settings.port = 80;
  EXPECT_EQ(Fetch(settings, PlayDataAddress(settings, "x")), "failure: " + expected);

  // Also as a redirect target.
  ScriptedServer a({Reply(Redirect("http://" + host + "/"))});
  EXPECT_EQ(Fetch(a), "failure: " + expected);
}

// No route to the network (as on a loopback-only network): the connect fails at once.
TEST(Failures, UnreachableNetworkGivesTheSocketError) {
  constexpr char kNowhere[] = "192.0.2.1";  // TEST-NET-1: routed nowhere on purpose
  if (!test::NetworkUnreachable(kNowhere)) {
    GTEST_SKIP() << "this machine has a route to " << kNowhere
                 << " (run under scripts/loopback-only)";
  }
  RequestSettings settings;
  settings.host = kNowhere;
  settings.port = 9;
  EXPECT_EQ(Fetch(settings, PlayDataAddress(settings, "x")),
            "failure: Socket Error # 101\r\nNetwork is unreachable");
}

// A reset inside a TLS handshake (a redirect to https) ends in libcurl's own message, which holds
// the C library's text for the reset: English, whatever the session's language.
TEST(Failures, ResetInsideTlsHandshakeGivesLibcurlsEnglishText) {
  ScriptedServer tls({Exchange().NoRead().Pause(200ms).Reset()});
  const std::string result =
      Fetch(Loopback(tls), "https://127.0.0.1:" + std::to_string(tls.port()) + "/s");
  EXPECT_NE(result.find("Connection reset by peer"), std::string::npos) << result;
  EXPECT_TRUE(std::all_of(result.begin(), result.end(), [](char c) {
    return static_cast<unsigned char>(c) < 0x80;
  })) << result;
}

// A listener whose accept queue is full drops the SYN: the connect limit ends the wait, long
// before the total limit would.
TEST(Failures, ConnectHitsTheConnectLimit) {
  int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(listener, 0), 0);
  ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
  std::vector<int> fillers;
  for (int i = 0; i < 3; ++i) {
    fillers.push_back(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0));
    ::connect(fillers.back(), reinterpret_cast<sockaddr*>(&address), sizeof address);
  }
  RequestSettings settings;
  settings.host = "127.0.0.1";
  settings.port = ntohs(address.sin_port);
  settings.connectTimeout = 1s;
  settings.idleTimeout = 60s;
  settings.totalTimeout = 60s;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(Fetch(settings, PlayDataAddress(settings, "x")), kTimedOut);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 30s) << "the total limit ended it";
  for (int fd : fillers) ::close(fd);
  ::close(listener);
}

// A body that keeps coming, a byte at a time but above the idle limit's 10 bytes a second, is cut
// off by the limit on the whole request. (A head that trickles would meet the idle limit: libcurl
// counts body bytes only.)
TEST(Failures, TrickleHitsTheTotalLimit) {
  ScriptedServer server({Exchange()
                             .Send("HTTP/1.1 200 OK\r\nContent-Length: 200\r\n\r\n")
                             .Trickle(std::string(200, 'x'), 40ms)});
  RequestSettings settings = Loopback(server);
  settings.idleTimeout = 1s;
  settings.totalTimeout = 1500ms;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(Fetch(settings, server.Address("/")), kTimedOut);
  EXPECT_GE(std::chrono::steady_clock::now() - start, 1400ms) << "the idle limit ended it";
}

// A body that trickles in at 4 bytes a second is below the idle limit's 10 bytes a second (libcurl
// counts body bytes only): the idle limit ends the wait, long before the total limit would.
TEST(Failures, SlowTrickleHitsTheIdleLimit) {
  ScriptedServer server({Exchange()
                             .Send("HTTP/1.1 200 OK\r\nContent-Length: 400\r\n\r\n")
                             .Trickle(std::string(400, 'x'), 250ms)});
  RequestSettings settings = Loopback(server);
  settings.idleTimeout = 3s;
  settings.totalTimeout = 60s;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(Fetch(settings, server.Address("/")), kTimedOut);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 30s) << "the total limit ended it";
}

// The limit counts all hops together: three hops of 600 ms do not fit into 1.5 s.
TEST(Failures, TotalLimitSpansAllHops) {
  ScriptedServer server;
  for (int i = 0; i < 3; ++i) server.Add(Exchange().Pause(600ms).Send(Redirect("/next")));
  server.Add(Reply(Ok("late")));
  RequestSettings settings = Loopback(server);
  settings.totalTimeout = 1500ms;
  EXPECT_EQ(Fetch(settings, server.Address("/")), kTimedOut);
  EXPECT_EQ(server.Connections(), 3u);
}

TEST(Failures, ProxiesInTheEnvironmentAreIgnored) {
  ScriptedServer proxy({Reply(Ok("from proxy"))});
  ScriptedServer server({Reply(Ok("direct"))});
  const std::string proxyAddress = proxy.Address("");
  for (const char* name : {"http_proxy", "HTTP_PROXY", "https_proxy", "ALL_PROXY", "all_proxy"}) {
    ::setenv(name, proxyAddress.c_str(), 1);
  }
  ::unsetenv("no_proxy");
  ::unsetenv("NO_PROXY");
  const std::string result = Fetch(server);
  for (const char* name : {"http_proxy", "HTTP_PROXY", "https_proxy", "ALL_PROXY", "all_proxy"}) {
    ::unsetenv(name);
  }
  EXPECT_EQ(result, Body("direct"));
  EXPECT_EQ(proxy.Connections(), 0u);
}

// The texts of the errors the README names, and of some it does not, as the table that picks a
// failure's text gives them; written out, so that a run in another language's session catches a
// text taken in that language.
struct SocketFailureCase {
  const char* name;
  CURLcode code;
  long osError;
  std::string text;
};
void PrintTo(const SocketFailureCase& c, std::ostream* out) { *out << c.name; }

class SocketFailures : public testing::TestWithParam<SocketFailureCase> {};

TEST_P(SocketFailures, CarryTheEnglishText) {
  TransferResult result;
  result.code = GetParam().code;
  result.osError = GetParam().osError;
  try {
    ThrowIfFailed(result);
    FAIL() << "no failure";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.text(), GetParam().text);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Errors, SocketFailures,
    testing::Values(SocketFailureCase{"Refused", CURLE_COULDNT_CONNECT, ECONNREFUSED,
                                      "Socket Error # 111\r\nConnection refused"},
                    SocketFailureCase{"Unreachable", CURLE_COULDNT_CONNECT, ENETUNREACH,
                                      "Socket Error # 101\r\nNetwork is unreachable"},
                    SocketFailureCase{"NoRoute", CURLE_COULDNT_CONNECT, EHOSTUNREACH,
                                      "Socket Error # 113\r\nNo route to host"},
                    SocketFailureCase{"Reset", CURLE_RECV_ERROR, ECONNRESET,
                                      "Socket Error # 104\r\nConnection reset by peer"},
                    SocketFailureCase{"BrokenPipe", CURLE_SEND_ERROR, EPIPE,
                                      "Socket Error # 32\r\nBroken pipe"},
                    SocketFailureCase{"TimedOut", CURLE_OPERATION_TIMEDOUT, 0,
                                      "Socket Error # 110\r\nConnection timed out"},
                    // Not named in the README: the C library's text in the C locale.
                    SocketFailureCase{"Unnamed", CURLE_COULDNT_CONNECT, EACCES,
                                      "Socket Error # 13\r\nPermission denied"},
                    SocketFailureCase{"Unknown", CURLE_RECV_ERROR, 4000,
                                      "Socket Error # 4000\r\nUnknown error 4000"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ResolverFailures, CarryTheEnglishText) {
  for (const auto& [code, text] : std::vector<std::pair<int, std::string>>{
           {EAI_NONAME, "Name or service not known"},
           {EAI_AGAIN, "Temporary failure in name resolution"},
           // Not named in the README: the resolver's text in the C locale.
           {EAI_FAIL, "Non-recoverable failure in name resolution"},
           {EAI_MEMORY, "Memory allocation failure"}}) {
    EXPECT_EQ(ResolverErrorText(code), text) << code;
  }
}

// An option this libcurl does not know, or a value it refuses, fails loudly with the option.
TEST(Options, ThatLibcurlRefusesFailTheRequest) {
  CurlPtr<CURL> handle(curl_easy_init());
  ASSERT_NE(handle, nullptr);
  const auto failureOf = [](const auto& set) -> std::string {
    try {
      set();
    } catch (const Failure& failure) {
      return failure.text();
    }
    return "the option was taken";
  };
  const auto unknown = static_cast<CURLoption>(CURLOPTTYPE_LONG + 9999);
  EXPECT_EQ(failureOf([&] { SetOption(handle.get(), unknown, 1L); }),
            "libcurl refused option " + std::to_string(unknown) + ": " +
                curl_easy_strerror(CURLE_UNKNOWN_OPTION));
  EXPECT_EQ(failureOf([&] { SetOption(handle.get(), CURLOPT_PROTOCOLS_STR, "http,nonesuch"); }),
            std::string("libcurl refused option CURLOPT_PROTOCOLS_STR: ") +
                curl_easy_strerror(CURLE_UNSUPPORTED_PROTOCOL));
}

}  // namespace
}  // namespace zorvane
