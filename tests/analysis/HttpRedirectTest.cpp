// The play-data request's redirects on the real libcurl client against scripted loopback servers:
// every kind of Location, where it leads, and the limits on them.

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "HttpParsing.h"
#include "HttpReplies.h"
#include "RequestChecks.h"

namespace zorvane {
namespace {

using namespace std::chrono_literals;
using namespace test;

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

// Only http and https are followed; an address that curl cannot parse fails with curl's text too,
// and so does a host that holds a control byte once decoded: curl_url refuses "%01" itself but
// lets "%7F" (DEL) through, which would go out raw in the Host line.
TEST(Redirects, ToOtherSchemesOrBadAddressesFailWithLibcurlsText) {
  CURLU* url = curl_url();
  ASSERT_NE(url, nullptr);
  const CURLUcode badHost = curl_url_set(url, CURLUPART_URL, "http://[::1/x", 0);
  curl_url_cleanup(url);
  ASSERT_NE(badHost, CURLUE_OK);
  // libcurl 7.88 (Debian 12), 8.14 (Debian 13) and 8.22 (testing) word the refused scheme
  // differently.
  using Texts = std::vector<std::string>;
  const std::string badHostname = "failure: " + std::string(curl_url_strerror(CURLUE_BAD_HOSTNAME));
  for (const auto& [location, expected] :
       {std::pair<std::string, Texts>{
            "ftp://127.0.0.1/file",
            {"failure: Protocol \"ftp\" not supported or disabled in libcurl",
             "failure: Protocol \"ftp\" disabled", "failure: Protocol \"ftp\" is disabled"}},
        std::pair<std::string, Texts>{"http://[::1/x",
                                      {"failure: " + std::string(curl_url_strerror(badHost))}},
        std::pair<std::string, Texts>{"http://a%01.example/x", {badHostname}},
        std::pair<std::string, Texts>{"http://a%7F.example/x", {badHostname}},
        std::pair<std::string, Texts>{"http://%7f/", {badHostname}},
        std::pair<std::string, Texts>{"http://\xe4%7f/..", {badHostname}}}) {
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

}  // namespace
}  // namespace zorvane
