// The play-data request on the real libcurl client against a scripted loopback server: the exact
// bytes that go out, every body framing, and the reply limit. Its redirects and its failure texts
// are tested in HttpRedirectTest.cpp and HttpFailureTest.cpp.

#include <gtest/gtest.h>

#include <cstdio>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "HttpReplies.h"
#include "RequestChecks.h"

namespace zorvane {
namespace {

using namespace std::chrono_literals;
using namespace test;

// ---------------------------------------------------------------------------------------------
// The request line and headers, byte for byte, with the album id in its safe form.

struct IdCase {
  const char* name;
  std::string albumId;
  std::string query;  // what the id becomes in the request line
};
void PrintTo(const IdCase& c, std::ostream* out) { *out << c.name; }

class RequestBytes : public testing::TestWithParam<IdCase> {};

TEST_P(RequestBytes, AreExactlyTheRequestLineAndFourHeaders) {
  ScriptedServer server({Reply(Ok("x"))});
  const RequestSettings settings = Loopback(server);
  EXPECT_EQ(Fetch(settings, PlayDataAddress(settings, GetParam().albumId)), Body("x"));
  ASSERT_EQ(server.Requests().size(), 1u);
  EXPECT_EQ(server.Requests()[0],
            ExpectedRequest("/photo2video/_.php?a=play&id=" + GetParam().query, HostPort(server)));
}

INSTANTIATE_TEST_SUITE_P(
    Ids, RequestBytes,
    testing::Values(IdCase{"Ordinary", "3kx9_a-b.c~d", "3kx9_a-b.c~d"}, IdCase{"Empty", "", ""},
                    IdCase{"Space", "a b", "a%20b"}, IdCase{"Hash", "a#b", "a%23b"},
                    IdCase{"Ampersand", "a&id=b", "a%26id=b"}, IdCase{"Percent", "%41", "%2541"},
                    IdCase{"CrLf", "a\r\nX-Injected: 1", "a%0D%0AX-Injected:%201"},
                    IdCase{"HighBytes", "\xb2\xe2\xca\xd4\x80\xff", "\xb2\xe2\xca\xd4\x80\xff"},
                    IdCase{"QueryPunctuation", "+=:/?;@", "+=:/?;@"},
                    IdCase{"Nul", std::string("a\0b", 3), "a%00b"}),
    [](const auto& info) { return std::string(info.param.name); });

// All 256 byte values in one id, through libcurl to the server: only the bytes that would break
// the request line or change the query arrive as %XX; libcurl neither encodes nor refuses the rest.
TEST(RequestBytes, EveryByteValueArrivesRawOrAsItsEscape) {
  ScriptedServer server({Reply(Ok("x"))});
  const RequestSettings settings = Loopback(server);
  std::string escaped;
  for (int i = 0; i < 256; ++i) {
    const char c = static_cast<char>(i);
    if (i <= 0x20 || i == 0x7F || c == '#' || c == '%' || c == '&') {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", i);
      escaped += hex;
    } else {
      escaped += c;
    }
  }
  EXPECT_EQ(Fetch(settings, PlayDataAddress(settings, AllByteValues())), Body("x"));
  ASSERT_EQ(server.Requests().size(), 1u);
  EXPECT_EQ(server.Requests()[0],
            ExpectedRequest("/photo2video/_.php?a=play&id=" + escaped, HostPort(server)));
}

// libcurl builds no request head of 1 MiB or more. The longest head it builds goes out whole; one
// byte more fails with the request's own text before anything is looked up or sent.
TEST(RequestBytes, LongestAddressGoesOutAndOneByteMoreIsRefused) {
  ScriptedServer server({Reply(Ok("x"))});
  const RequestSettings settings = Loopback(server);
  const std::size_t rest = ExpectedRequest("/", HostPort(server)).size() - 1;
  const std::string longest = "/" + std::string((std::size_t{1} << 20) - 1 - rest - 1, 'a');
  ASSERT_EQ(ExpectedRequest(longest, HostPort(server)).size(), (std::size_t{1} << 20) - 1);

  EXPECT_EQ(Fetch(settings, server.Address(longest + "b")),
            "failure: Address too long for a request");
  // Past the 8,000,000 bytes that curl_url takes at all, and just short of them.
  for (const std::size_t size : {std::size_t{8'000'001}, std::size_t{7'999'000}}) {
    EXPECT_EQ(Fetch(settings, server.Address("/" + std::string(size, 'a'))),
              "failure: Address too long for a request")
        << size;
  }
  EXPECT_EQ(server.Connections(), 0u);
  EXPECT_EQ(Fetch(settings, server.Address(longest)), Body("x"));
  ASSERT_EQ(server.Requests().size(), 1u);
  EXPECT_TRUE(server.Requests()[0] == ExpectedRequest(longest, HostPort(server)));
}

// A play-data host given as an IPv6 literal: the address brackets it, the Host line names it so,
// and the request goes to that address without a name look-up.
TEST(RequestBytes, ToAPlayDataHostGivenAsAnIpv6Literal) {
  if (!test::HasIpv6Loopback()) GTEST_SKIP() << "no ::1 to listen on here";
  ScriptedServer server({Reply(Ok("x"))}, 0, "[::1]");
  RequestSettings settings = Loopback(server);
  settings.host = "::1";
  const std::string address = PlayDataAddress(settings, "ab");
  EXPECT_EQ(address, server.Address("/photo2video/_.php?a=play&id=ab"));
  EXPECT_EQ(Fetch(settings, address), Body("x"));
  ASSERT_EQ(server.Requests().size(), 1u);
  EXPECT_EQ(server.Requests()[0],
            ExpectedRequest("/photo2video/_.php?a=play&id=ab", HostPort(server)));
}

// The Host line carries the port even where it is the scheme's default.
TEST(RequestBytesOnPort80, HostKeepsTheDefaultPort) {
  std::optional<ScriptedServer> server;
  try {
    server.emplace(std::vector<Exchange>{Reply(Ok("x"))}, 80);
  } catch (const std::exception& error) {
    GTEST_SKIP() << "port 80 is not available here: " << error.what();
  }
  RequestSettings settings = Loopback(*server);
  EXPECT_EQ(Fetch(settings, "http://127.0.0.1/p"), Body("x"));
  EXPECT_EQ(server->Requests().at(0), ExpectedRequest("/p", "127.0.0.1:80"));
}

// ---------------------------------------------------------------------------------------------
// Framing of the final body: its bytes exactly, however it is delimited.

struct FramingCase {
  const char* name;
  Exchange exchange;
  std::string body;
};
void PrintTo(const FramingCase& c, std::ostream* out) { *out << c.name; }

class Framing : public testing::TestWithParam<FramingCase> {};

TEST_P(Framing, GivesTheBodyBytesExactly) {
  ScriptedServer server({GetParam().exchange});
  EXPECT_EQ(Fetch(server), Body(GetParam().body));
}

const std::string kGzip(
    "\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03\x4b\x04\x00\x43\xbe\xb7\xe8\x01"
    "\x00\x00\x00",
    21);

INSTANTIATE_TEST_SUITE_P(
    Kinds, Framing,
    testing::Values(
        FramingCase{"Length", Reply(Ok("song=\"a.mp3\" >")), "song=\"a.mp3\" >"},
        FramingCase{"LengthAllBytes", Reply(Ok(AllByteValues())), AllByteValues()},
        // The body ends at its length although the server keeps the connection open.
        FramingCase{"LengthConnectionHeldOpen", Exchange().Send(Ok("held")).Hold(), "held"},
        FramingCase{"ChunkedExtensionsTrailers",
                    Reply("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
                          "5;name=value\r\nhello\r\n6; x=\"y\"\r\n world\r\n"
                          "0\r\nX-Trailer: t\r\n\r\n"),
                    "hello world"},
        FramingCase{"ChunkedAllBytes",
                    Reply("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" +
                          Chunked(AllByteValues())),
                    AllByteValues()},
        FramingCase{"CloseDelimited10", Reply("HTTP/1.0 200 OK\r\n\r\n" + AllByteValues()),
                    AllByteValues()},
        FramingCase{"CloseDelimitedConnectionClose",
                    Reply("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\nuntil close"),
                    "until close"},
        FramingCase{"EmptyLength", Reply(Ok("")), ""},
        FramingCase{"EmptyChunked",
                    Reply("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n"), ""},
        FramingCase{"EmptyClose", Reply("HTTP/1.0 200 OK\r\n\r\n"), ""},
        FramingCase{"NoContent", Reply("HTTP/1.1 204 No Content\r\n\r\n"), ""},
        FramingCase{"OtherSuccessCode", Reply("HTTP/1.1 299 Fine\r\nContent-Length: 2\r\n\r\nok"),
                    "ok"},
        FramingCase{
            "GzipStaysRaw",
            Reply("HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nContent-Length: 21\r\n\r\n" +
                  kGzip),
            kGzip},
        FramingCase{"AfterContinue", Reply("HTTP/1.1 100 Continue\r\n\r\n" + Ok("after")), "after"},
        FramingCase{"InPieces",
                    Exchange()
                        .Send("HTTP/1.1 200 OK\r\nContent-Le")
                        .Pause(50ms)
                        .Send("ngth: 6\r\n\r")
                        .Pause(50ms)
                        .Send("\nab")
                        .Pause(50ms)
                        .Send("cdef"),
                    "abcdef"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// The reply limit, lowered for the framings; the product's limit once, at its edge.

struct LimitCase {
  const char* name;
  std::string response;
  std::string result;
};
void PrintTo(const LimitCase& c, std::ostream* out) { *out << c.name; }

class ReplyLimit : public testing::TestWithParam<LimitCase> {};

TEST_P(ReplyLimit, StopsTheTransfer) {
  ScriptedServer server({Reply(GetParam().response)});
  RequestSettings settings = Loopback(server);
  settings.replyLimit = 1000;
  EXPECT_EQ(Fetch(settings, server.Address("/")), GetParam().result);
}

const std::string kTooLarge = "failure: Reply larger than 256 MiB";

INSTANTIATE_TEST_SUITE_P(
    Framings, ReplyLimit,
    testing::Values(
        LimitCase{"LengthAtLimit", Ok(std::string(1000, 'a')), Body(std::string(1000, 'a'))},
        LimitCase{"LengthOverLimit", Ok(std::string(1001, 'a')), kTooLarge},
        LimitCase{"ChunkedOverLimit",
                  "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n258\r\n" +
                      std::string(600, 'a') + "\r\n" + Chunked(std::string(401, 'b')),
                  kTooLarge},
        LimitCase{"CloseDelimitedOverLimit", "HTTP/1.0 200 OK\r\n\r\n" + std::string(1001, 'a'),
                  kTooLarge},
        // A length is room taken ahead only within the limit; beyond it, a short
        // body ends as any short body does.
        LimitCase{"LengthHeaderOverLimit", "HTTP/1.1 200 OK\r\nContent-Length: 1001\r\n\r\nabc",
                  kClosed},
        LimitCase{"LengthHeaderBeyondMemory",
                  "HTTP/1.1 200 OK\r\nContent-Length: 9223372036854775807\r\n\r\nabc", kClosed}),
    [](const auto& info) { return std::string(info.param.name); });

// Without a limit, a length no memory can hold is no room taken: the body grows as it comes.
TEST(ReplyLimit, LengthBeyondMemoryWithoutLimit) {
  for (const char* length : {"9223372036854775807", "1125899906842624"}) {
    SCOPED_TRACE(length);
    ScriptedServer server(
        {Reply(std::string("HTTP/1.1 200 OK\r\nContent-Length: ") + length + "\r\n\r\nabc")});
    RequestSettings settings = Loopback(server);
    settings.replyLimit = std::numeric_limits<std::size_t>::max();
    EXPECT_EQ(Fetch(settings, server.Address("/")), kClosed);
  }
}

TEST(ReplyLimit, ProductLimitIs256MiB) {
  constexpr std::size_t kLimit = std::size_t{256} << 20;
  ScriptedServer server({Exchange().Send("HTTP/1.0 200 OK\r\n\r\n").SendFill(kLimit + 1, 'z')});
  RequestSettings settings = Loopback(server);
  ASSERT_EQ(settings.replyLimit, kLimit);
  EXPECT_EQ(Fetch(settings, server.Address("/")), kTooLarge);
}

}  // namespace
}  // namespace zorvane
