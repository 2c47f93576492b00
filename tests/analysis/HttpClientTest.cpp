// The play-data request on the real libcurl client against a scripted loopback server: the exact
// bytes that go out, every kind of redirect, every body framing and every failure text.

#include <curl/curl.h>
#include <gtest/gtest.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "CurlHandles.h"
#include "Failure.h"
#include "FailureTexts.h"
#include "HttpClient.h"
#include "HttpParsing.h"
#include "HttpReplies.h"
#include "LoopbackSettings.h"
#include "PlayDataRequest.h"
#include "ScriptedServer.h"
#include "SystemErrorTexts.h"

namespace zorvane {
namespace {

using namespace std::chrono_literals;
using test::AllByteValues;
using test::Chunked;
using test::Exchange;
using test::Ok;
using test::Reply;
using test::ScriptedServer;

constexpr char kClosed[] = "failure: Connection Closed Gracefully.";
constexpr char kReset[] = "failure: Socket Error # 104\r\nConnection reset by peer";
constexpr char kTimedOut[] = "failure: Socket Error # 110\r\nConnection timed out";
constexpr char kInvalid[] = "failure: Invalid HTTP response";

RequestSettings Loopback(const ScriptedServer& server) {
  return test::LoopbackSettings(server.port());
}

// What Get gave: "body: <bytes>" or "failure: <text>", so that one comparison shows both.
std::string Fetch(const RequestSettings& settings, const std::string& address,
                  bool redirects = true) {
  HttpClient client(settings);
  client.HandleRedirects = redirects;
  try {
    return "body: " + client.Get(address);
  } catch (const Failure& failure) {
    return "failure: " + failure.text();
  }
}

std::string Fetch(const ScriptedServer& server, const std::string& path = "/",
                  bool redirects = true) {
  return Fetch(Loopback(server), server.Address(path), redirects);
}

std::string Body(const std::string& bytes) { return "body: " + bytes; }

std::string Redirect(const std::string& location, const std::string& status = "302 Found") {
  return "HTTP/1.1 " + status + "\r\nLocation: " + location + "\r\nContent-Length: 3\r\n\r\nhop";
}

std::string ExpectedRequest(const std::string& target, const std::string& hostPort) {
  return "GET " + target +
         " HTTP/1.1\r\n"
         "Content-Type: text/html\r\n"
         "Host: " +
         hostPort +
         "\r\n"
         "Accept: text/html, */*\r\n"
         "User-Agent: Mozilla/3.0 (compatible; Indy Library)\r\n"
         "\r\n";
}

std::string HostPort(const ScriptedServer& server) {
  return server.host() + ":" + std::to_string(server.port());
}

// Replaces every "{A}", "{B}" and "{C}" with the ports of the servers.
std::string WithPorts(std::string text, const ScriptedServer& a, const ScriptedServer& b,
                      const ScriptedServer& c) {
  for (auto [key, port] :
       {std::pair{"{A}", a.port()}, std::pair{"{B}", b.port()}, std::pair{"{C}", c.port()}}) {
    for (auto at = text.find(key); at != std::string::npos; at = text.find(key)) {
      text.replace(at, 3, std::to_string(port));
    }
  }
  return text;
}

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
// Redirects: server A answers the first request with status + Location; the next request goes to
// A again, to B (another port) or to C (another host: 127.0.0.2, or the IPv6 loopback address
// [::1] for target '6'), and its bytes must be the same four headers with its own Host.

struct RedirectCase {
  const char* name;
  std::string start;     // path of the first request on A
  std::string response;  // A's first response
  char target;           // 'A', 'B', 'C' or '6' (C on [::1]): where the second request goes
  std::string path;      // the second request's target
};
void PrintTo(const RedirectCase& c, std::ostream* out) { *out << c.name; }

class Redirects : public testing::TestWithParam<RedirectCase> {};

TEST_P(Redirects, AreFollowedWithTheSameHeadersAndTheNewHost) {
  const RedirectCase& c = GetParam();
  if (c.target == '6' && !test::HasIpv6Loopback()) GTEST_SKIP() << "no ::1 to listen on here";
  ScriptedServer a;
  ScriptedServer b;
  ScriptedServer other({}, 0, c.target == '6' ? "[::1]" : "127.0.0.2");
  ScriptedServer& target = c.target == 'A' ? a : c.target == 'B' ? b : other;
  a.Add(Reply(WithPorts(c.response, a, b, other)));
  target.Add(Reply(Ok("final")));

  EXPECT_EQ(Fetch(a, c.start), Body("final"));
  const auto requests = target.Requests();
  ASSERT_EQ(requests.size(), c.target == 'A' ? 2u : 1u);
  EXPECT_EQ(requests.back(), ExpectedRequest(c.path, HostPort(target)));
  EXPECT_EQ(a.Requests().at(0), ExpectedRequest(c.start, HostPort(a)));
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, Redirects,
    testing::Values(
        RedirectCase{"Absolute", "/a/b", Redirect("http://127.0.0.1:{A}/x/y?z=1"), 'A', "/x/y?z=1"},
        RedirectCase{"CrossPort", "/a/b", Redirect("http://127.0.0.1:{B}/other"), 'B', "/other"},
        RedirectCase{"NoPath", "/a/b", Redirect("http://127.0.0.1:{B}"), 'B', "/"},
        RedirectCase{"QueryWithoutPath", "/a/b", Redirect("http://127.0.0.1:{B}?x=1#f"), 'B',
                     "/?x=1"},
        RedirectCase{"CrossHost", "/a/b", Redirect("http://127.0.0.2:{C}/far?x=1"), 'C',
                     "/far?x=1"},
        // A bracketed host is an address literal: connected to as it is, never looked up.
        RedirectCase{"CrossHostIpv6Literal", "/a/b", Redirect("http://[::1]:{C}/v6?x=1"), '6',
                     "/v6?x=1"},
        RedirectCase{"SchemeRelative", "/a/b", Redirect("//127.0.0.1:{B}/sr?q"), 'B', "/sr?q"},
        RedirectCase{"HostRelative", "/a/b?q=1", Redirect("/root/c"), 'A', "/root/c"},
        RedirectCase{"PathRelative", "/a/b?q=1", Redirect("c/d"), 'A', "/a/c/d"},
        RedirectCase{"DotSegments", "/a/b/c", Redirect("../up"), 'A', "/a/up"},
        RedirectCase{"QueryOnly", "/a/b?q=1", Redirect("?n=2"), 'A', "/a/b?n=2"},
        RedirectCase{"FragmentOnly", "/a/b?q=1", Redirect("#part"), 'A', "/a/b?q=1"},
        RedirectCase{"FragmentOnlyWithSpace", "/a/b?q=1", Redirect("#a b"), 'A', "/a/b?q=1"},
        RedirectCase{"TrimmedLocation", "/a", Redirect(" \t/trimmed \t"), 'A', "/trimmed"},
        RedirectCase{"SpaceInLocation", "/a", Redirect("/with space"), 'A', "/with%20space"},
        // A Location's other bytes go out as the server sent them, relative or not.
        RedirectCase{"RawBytesInRelativeLocation", "/a/b", Redirect("\xcf\xe0/p?id=\xc4\xe3+%41 x"),
                     'A', "/a/\xcf\xe0/p?id=\xc4\xe3+%41%20x"},
        RedirectCase{"RawBytesInAbsoluteLocation", "/a",
                     Redirect("http://127.0.0.2:{C}/\xb2\xe2?id=\xc4\xe3&k=+:/?;@"), 'C',
                     "/\xb2\xe2?id=\xc4\xe3&k=+:/?;@"},
        RedirectCase{"Status301", "/a", Redirect("/n", "301 Moved Permanently"), 'A', "/n"},
        RedirectCase{"Status303", "/a", Redirect("/n", "303 See Other"), 'A', "/n"},
        RedirectCase{"Status307", "/a", Redirect("/n", "307 Temporary Redirect"), 'A', "/n"},
        RedirectCase{"Status308", "/a", Redirect("/n", "308 Permanent Redirect"), 'A', "/n"},
        RedirectCase{"OkWithLocation", "/a", Redirect("/n", "200 OK"), 'A', "/n"},
        RedirectCase{"NotFoundWithLocation", "/a", Redirect("/n", "404 Not Found"), 'A', "/n"},
        RedirectCase{"NotModifiedWithLocation", "/a",
                     "HTTP/1.1 304 Not Modified\r\nLocation: /n\r\n\r\n", 'A', "/n"},
        RedirectCase{"LowerCaseHeaderName", "/a",
                     "HTTP/1.1 302 Found\r\nlocation: /n\r\nContent-Length: 0\r\n\r\n", 'A', "/n"},
        RedirectCase{"AfterContinue", "/a", "HTTP/1.1 100 Continue\r\n\r\n" + Redirect("/n"), 'A',
                     "/n"},
        RedirectCase{"ChunkedHopBody", "/a",
                     "HTTP/1.1 302 Found\r\nLocation: /n\r\nTransfer-Encoding: chunked\r\n\r\n" +
                         Chunked("hop body"),
                     'A', "/n"}),
    [](const auto& info) { return std::string(info.param.name); });

// Every example of RFC 3986 section 5.4 against its base, fragments left off (no request carries
// one); then the bytes of a Location: a space becomes %20, every other byte stays as sent.
TEST(Redirects, LocationsResolveAsRfc3986Says) {
  const std::string base = "http://a/b/c/d;p?q";
  const std::pair<std::string, std::string> cases[] = {
      {"g:h", "g:h"},
      {"g", "http://a/b/c/g"},
      {"./g", "http://a/b/c/g"},
      {"g/", "http://a/b/c/g/"},
      {"/g", "http://a/g"},
      {"//g", "http://g"},
      {"?y", "http://a/b/c/d;p?y"},
      {"g?y", "http://a/b/c/g?y"},
      {"#s", "http://a/b/c/d;p?q"},
      {"g#s", "http://a/b/c/g"},
      {"g?y#s", "http://a/b/c/g?y"},
      {";x", "http://a/b/c/;x"},
      {"g;x", "http://a/b/c/g;x"},
      {"g;x?y#s", "http://a/b/c/g;x?y"},
      {"", "http://a/b/c/d;p?q"},
      {".", "http://a/b/c/"},
      {"./", "http://a/b/c/"},
      {"..", "http://a/b/"},
      {"../", "http://a/b/"},
      {"../g", "http://a/b/g"},
      {"../..", "http://a/"},
      {"../../", "http://a/"},
      {"../../g", "http://a/g"},
      {"../../../g", "http://a/g"},
      {"../../../../g", "http://a/g"},
      {"/./g", "http://a/g"},
      {"/../g", "http://a/g"},
      {"g.", "http://a/b/c/g."},
      {".g", "http://a/b/c/.g"},
      {"g..", "http://a/b/c/g.."},
      {"..g", "http://a/b/c/..g"},
      {"./../g", "http://a/b/g"},
      {"./g/.", "http://a/b/c/g/"},
      {"g/./h", "http://a/b/c/g/h"},
      {"g/../h", "http://a/b/c/h"},
      {"g;x=1/./y", "http://a/b/c/g;x=1/y"},
      {"g;x=1/../y", "http://a/b/c/y"},
      {"g?y/./x", "http://a/b/c/g?y/./x"},
      {"g?y/../x", "http://a/b/c/g?y/../x"},
      {"g#s/./x", "http://a/b/c/g"},
      {"g#s/../x", "http://a/b/c/g"},
      {"http:g", "http:g"},
      {"a b/c?d e", "http://a/b/c/a%20b/c?d%20e"},
      {"\xcf\xe0/?id=\xc4\xe3+%zz&k=:/?;@", "http://a/b/c/\xcf\xe0/?id=\xc4\xe3+%zz&k=:/?;@"},
      {"//h:1", "http://h:1"},
  };
  for (const auto& [location, expected] : cases) {
    EXPECT_EQ(http::ResolveLocation(base, location), expected) << "Location \"" << location << "\"";
  }
  EXPECT_EQ(http::ResolveLocation("http://h:1", "g"), "http://h:1/g");
}

TEST(Redirects, ToANamedHostResolveItAndNameItInHost) {
  ScriptedServer a;
  a.Add(Reply(Redirect("http://localhost:" + std::to_string(a.port()) + "/named")));
  a.Add(Reply(Ok("final")));
  EXPECT_EQ(Fetch(a, "/a"), Body("final"));
  ASSERT_EQ(a.Requests().size(), 2u);
  EXPECT_EQ(a.Requests()[1], ExpectedRequest("/named", "localhost:" + std::to_string(a.port())));
}

// A Location among a chunked body's trailers is not a redirect.
TEST(Redirects, LocationInTrailersIsIgnored) {
  ScriptedServer a(
      {Reply("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
             "4\r\nbody\r\n0\r\nLocation: /trailer\r\n\r\n")});
  EXPECT_EQ(Fetch(a), Body("body"));
  EXPECT_EQ(a.Connections(), 1u);
}

TEST(Redirects, AreNotFollowedWhenSwitchedOff) {
  ScriptedServer a({Reply(Redirect("/n")), Reply(Redirect("/n", "200 OK"))});
  EXPECT_EQ(Fetch(a, "/", false), "failure: HTTP/1.1 302 Found");
  EXPECT_EQ(Fetch(a, "/", false), Body("hop"));
  EXPECT_EQ(a.Connections(), 2u);
}

// Fifteen redirects are followed; the sixteenth fails.
TEST(Redirects, StopAfterFifteenHops) {
  for (const auto& [redirects, expected] :
       {std::pair{15, Body("final")}, std::pair{16, std::string("failure: Too many redirects")}}) {
    SCOPED_TRACE(redirects);
    ScriptedServer a;
    for (int i = 0; i < redirects; ++i) a.Add(Reply(Redirect("/hop" + std::to_string(i + 1))));
    a.Add(Reply(Ok("final")));
    EXPECT_EQ(Fetch(a, "/hop0"), expected);
    const auto requests = a.Requests();
    ASSERT_EQ(requests.size(), 16u);
    EXPECT_EQ(requests.back(), ExpectedRequest("/hop15", HostPort(a)));
  }
}

TEST(Redirects, LoopFailsWithTooManyRedirects) {
  ScriptedServer a;
  for (int i = 0; i < 20; ++i) a.Add(Reply(Redirect("/loop", "301 Moved Permanently")));
  EXPECT_EQ(Fetch(a, "/loop"), "failure: Too many redirects");
  EXPECT_EQ(a.Connections(), 16u);
}

// Only http and https are followed; an address that curl cannot parse fails with curl's text too.
TEST(Redirects, ToOtherSchemesOrBadAddressesFailWithLibcurlsText) {
  CURLU* url = curl_url();
  ASSERT_NE(url, nullptr);
  const CURLUcode badHost = curl_url_set(url, CURLUPART_URL, "http://[::1/x", 0);
  curl_url_cleanup(url);
  ASSERT_NE(badHost, CURLUE_OK);
  // libcurl 7.88 (Debian 12), 8.14 (Debian 13) and 8.22 (testing) word the refused scheme
  // differently.
  using Texts = std::vector<std::string>;
  for (const auto& [location, expected] :
       {std::pair<std::string, Texts>{
            "ftp://127.0.0.1/file",
            {"failure: Protocol \"ftp\" not supported or disabled in libcurl",
             "failure: Protocol \"ftp\" disabled", "failure: Protocol \"ftp\" is disabled"}},
        std::pair<std::string, Texts>{"http://[::1/x",
                                      {"failure: " + std::string(curl_url_strerror(badHost))}}}) {
    SCOPED_TRACE(location);
    ScriptedServer a({Reply(Redirect(location))});
    const std::string got = Fetch(a);
    EXPECT_NE(std::find(expected.begin(), expected.end(), got), expected.end()) << got;
    EXPECT_EQ(a.Connections(), 1u);
  }
}

// https is followed, but no TLS is spoken here: the failure is libcurl's own message, the same
// one that a plain libcurl transfer to that server reports.
TEST(Redirects, HttpsTargetFailsWithLibcurlsMessage) {
  const auto notTls = [] { return Exchange().NoRead().Send("HTTP/1.1 200 OK\r\n\r\n"); };
  ScriptedServer tls({notTls(), notTls()});
  ScriptedServer a({Reply(Redirect("https://127.0.0.1:" + std::to_string(tls.port()) + "/s"))});

  const std::string result = Fetch(a, "/");
  const std::string expected =
      test::LibcurlText("https://127.0.0.1:" + std::to_string(tls.port()) + "/s");
  ASSERT_NE(expected, "libcurl succeeded");
  EXPECT_EQ(result, "failure: " + expected);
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
