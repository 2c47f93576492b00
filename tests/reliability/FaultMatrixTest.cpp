// Network faults through the real analysis run, the real libcurl client and scripted loopback
// servers: each row's exact failure text or the exact state the body leaves, the run button
// enabled again, nothing half-written to the pane, and the next run working as before.

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "AnalysisRun.h"
#include "EarlierRun.h"
#include "Failure.h"
#include "HttpReplies.h"
#include "LoopbackSettings.h"
#include "RecordingHost.h"
#include "ResponseScanner.h"
#include "RunTexts.h"
#include "ScriptedServer.h"

namespace zorvane {
namespace {

using namespace std::chrono_literals;
using namespace std::string_literals;
using test::AllByteValues;
using test::Exchange;
using test::LibcurlText;
using test::Ok;
using test::RecordingHost;
using test::RefusedPort;
using test::Reply;
using test::ResolverText;
using test::ScriptedServer;

const std::string kClosed = "Connection Closed Gracefully.";
const std::string kReset = "Socket Error # 104\r\nConnection reset by peer";
const std::string kBrokenPipe = "Socket Error # 32\r\nBroken pipe";  // a reset met while sending
const std::string kTimedOut = "Socket Error # 110\r\nConnection timed out";
const std::string kInvalid = "Invalid HTTP response";
// Stand for texts that only this machine can give; worked out when the row runs.
const std::string kResolverText = "<the resolver's code and text>";
const std::string kLibcurlText = "<libcurl's own message>";

const std::string kUnresolvable = "zorvane-fault.invalid";
const std::string kAlbumAddress = "http://photo.example/album/p_Fault7.swf";

// An album reply and what a run leaves of it.
const std::string kAlbum =
    "<album>\r\n<m song=\"http://media.example/s.mp3\" >\r\n"
    "<p path=\"http://media.example/1.jpg\" />\r\n<p path=\"http://media.example/2.jpg\" />\r\n"
    "</album>\r\n";
const std::string kAlbumSong = "http://media.example/s.mp3";
const StringList kAlbumPictures{"http://media.example/1.jpg", "http://media.example/2.jpg"};
const std::string kAlbumRest = "\n</album>\r\n";

Exchange Redirect(const std::string& status, const std::string& location) {
  return Reply("HTTP/1.1 " + status + "\r\nLocation: " + location +
               "\r\nContent-Length: 0\r\n\r\n");
}

std::vector<Exchange> Repeat(const Exchange& exchange, int n) {
  return std::vector<Exchange>(static_cast<std::size_t>(n), exchange);
}

enum class Target { Server, RefusedPort, UnresolvableName };

struct FaultCase {
  const char* name = "";
  std::vector<Exchange> a{};  // on 127.0.0.1, where the run is sent
  std::vector<Exchange> b{};  // on 127.0.0.2, another host; "{B}" in a's bytes is its port
  Target target = Target::Server;
  std::vector<std::string> failure{};  // the texts the run may fail with; none: it succeeds
  // When it succeeds: the song, the pictures and the rest of the reply that the run leaves.
  std::optional<std::string> song{};
  StringList pictures{};
  std::string rest{};
  std::string pathOnB{};  // the last request that b must have seen, if any
  std::chrono::milliseconds idle = 5s;
  std::chrono::milliseconds total = 20s;
  std::size_t replyLimit = kReplyLimitBytes;
};
void PrintTo(const FaultCase& c, std::ostream* out) { *out << c.name; }

// The album reply, delivered whole after the fault.
FaultCase Succeeds(FaultCase c) {
  c.song = kAlbumSong;
  c.pictures = kAlbumPictures;
  c.rest = kAlbumRest;
  return c;
}

std::vector<Exchange> WithPort(std::vector<Exchange> script, unsigned short port) {
  for (Exchange& exchange : script) {
    for (auto& step : exchange.steps) {
      for (auto at = step.bytes.find("{B}"); at != std::string::npos; at = step.bytes.find("{B}")) {
        step.bytes.replace(at, 3, std::to_string(port));
      }
    }
  }
  return script;
}

std::vector<std::string> ExpectedPane(const FaultCase& c) {
  std::vector<std::string> pane{test::kPaneHeader, std::string(kSongSectionTitle)};
  if (c.song) pane.push_back(*c.song);
  pane.push_back("");
  pane.push_back(std::string(kPictureSectionTitle));
  pane.insert(pane.end(), c.pictures.begin(), c.pictures.end());
  return pane;
}

class FaultMatrix : public testing::TestWithParam<FaultCase> {
 protected:
  void SetUp() override { test::LeaveEarlierRun(scanner); }

  ResponseScanner scanner;
};

TEST_P(FaultMatrix, RunEndsCleanly) {
  const FaultCase& c = GetParam();
  ScriptedServer b(c.b, 0, "127.0.0.2");
  ScriptedServer a(WithPort(c.a, b.port()));

  RequestSettings settings = test::LoopbackSettings(a.port());
  settings.idleTimeout = c.idle;
  settings.totalTimeout = c.total;
  settings.replyLimit = c.replyLimit;
  if (c.target == Target::RefusedPort) settings.port = RefusedPort();
  if (c.target == Target::UnresolvableName) settings.host = kUnresolvable;

  RecordingHost host(kAlbumAddress, scanner);
  std::optional<std::string> failure;
  try {
    AnalysisRun(host, scanner, settings);
  } catch (const Failure& f) {
    failure = f.text();
  }

  EXPECT_EQ(host.switches, (std::vector<bool>{false, true}));
  EXPECT_TRUE(host.runEnabled);
  EXPECT_TRUE(host.notices.empty());
  if (!c.failure.empty()) {
    std::vector<std::string> texts = c.failure;
    for (std::string& text : texts) {
      if (text == kResolverText) text = ResolverText(kUnresolvable);
      if (text == kLibcurlText)
        text = LibcurlText("https://127.0.0.2:" + std::to_string(b.port()) + "/s");
    }
    ASSERT_TRUE(failure.has_value()) << "the run succeeded";
    EXPECT_NE(std::find(texts.begin(), texts.end(), *failure), texts.end())
        << "failed with \"" << *failure << "\", expected \"" << texts.front() << "\"";
    // Nothing of a broken reply reaches the pane, the scanner or the player.
    EXPECT_EQ(host.pane, std::vector<std::string>{test::kPaneHeader});
    EXPECT_TRUE(scanner.ResponseText.View().empty());
    EXPECT_TRUE(scanner.PictureList->empty());
    EXPECT_TRUE(host.played.empty());
  } else {
    ASSERT_FALSE(failure.has_value()) << "failed with \"" << *failure << "\"";
    EXPECT_EQ(host.pane, ExpectedPane(c));
    EXPECT_EQ(*scanner.PictureList, c.pictures);
    EXPECT_EQ(scanner.ResponseText.View(), c.rest);
    EXPECT_EQ(host.played, c.song ? std::vector<std::string>{*c.song} : std::vector<std::string>{});
  }
  if (!c.pathOnB.empty()) {
    ASSERT_FALSE(b.Requests().empty());
    const std::string request = b.Requests().back();
    EXPECT_EQ(request.substr(0, request.find("\r\n")), "GET " + c.pathOnB + " HTTP/1.1");
    EXPECT_NE(request.find("\r\nHost: 127.0.0.2:" + std::to_string(b.port()) + "\r\n"),
              std::string::npos)
        << request;
  }

  // The process goes on, and so does the next run.
  ScriptedServer good({Reply(Ok(kAlbum))});
  settings.host = "127.0.0.1";
  settings.port = good.port();
  RecordingHost next(kAlbumAddress, scanner);
  AnalysisRun(next, scanner, settings);
  EXPECT_EQ(next.pane, ExpectedPane(Succeeds({})));
  EXPECT_EQ(next.switches, (std::vector<bool>{false, true}));
}

std::string Chunk(const std::string& bytes, const std::string& extension = "") {
  char size[2 * sizeof(std::size_t) + 1];  // every hex digit a size can have, and the NUL
  std::snprintf(size, sizeof size, "%zX", bytes.size());
  return size + extension + "\r\n" + bytes + "\r\n";
}

// The album in three chunks, cut inside an entry, with extensions; a Location among the
// trailers is no redirect.
const std::string kChunkedAlbum =
    "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" +
    Chunk(kAlbum.substr(0, 30), ";name=value") + Chunk(kAlbum.substr(30, 60), "; quoted=\"a b\"") +
    Chunk(kAlbum.substr(90)) +
    "0\r\nLocation: http://127.0.0.2:{B}/trailer\r\nX-Trailer: t\r\n\r\n";

// Every byte value, NULs inside the values, and the bytes around them exactly as sent.
const std::string kAllBytesBody =
    "x song=\"s\0ng\" >\r\n path=\"\x01p\0\xff\" />\r\n"s + AllByteValues();

INSTANTIATE_TEST_SUITE_P(
    Faults, FaultMatrix,
    testing::Values(
        FaultCase{.name = "RefusedPort",
                  .target = Target::RefusedPort,
                  .failure = {"Socket Error # 111\r\nConnection refused"}},
        FaultCase{.name = "NameNeverResolves",
                  .target = Target::UnresolvableName,
                  .failure = {kResolverText}},
        FaultCase{.name = "ResetBeforeRequest",
                  .a = {Exchange().NoRead().Reset()},
                  .failure = {kReset, kBrokenPipe}},
        FaultCase{.name = "ResetAfterRequest", .a = {Exchange().Reset()}, .failure = {kReset}},
        FaultCase{.name = "CloseBeforeStatusLine", .a = {Exchange()}, .failure = {kClosed}},
        FaultCase{
            .name = "CloseInsideStatusLine", .a = {Reply("HTTP/1.1 200 O")}, .failure = {kClosed}},
        // No length announced yet: libcurl itself calls this a complete, empty reply.
        FaultCase{.name = "CloseInsideHeaders",
                  .a = {Reply("HTTP/1.1 200 OK\r\nX-Partial: a")},
                  .failure = {kClosed}},
        FaultCase{.name = "CloseInsideLengthBody",
                  .a = {Reply("HTTP/1.1 200 OK\r\nContent-Length: 500\r\n\r\n" + kAlbum)},
                  .failure = {kClosed}},
        FaultCase{
            .name = "CloseInsideChunkedBody",
            .a = {Reply("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n200\r\n" + kAlbum)},
            .failure = {kClosed}},
        FaultCase{.name = "Stall",
                  .a = {Exchange()
                            .Send("HTTP/1.1 200 OK\r\nContent-Length: 500\r\n\r\n<al")
                            .Pause(30s)
                            .Send(kAlbum)},
                  .failure = {kTimedOut},
                  .idle = 1s},
        FaultCase{.name = "TrickleBelowTheLimits",
                  .a = {Exchange().Trickle(Ok(kAlbum), 50ms)},
                  .failure = {kTimedOut},
                  .idle = 1s,
                  .total = 1500ms},
        Succeeds({.name = "NotModifiedWithLocation",
                  .a = {Redirect("304 Not Modified", "/album"), Reply(Ok(kAlbum))}}),
        FaultCase{.name = "NotModifiedWithoutLocation",
                  .a = {Reply("HTTP/1.1 304 Not Modified\r\n\r\n")},
                  .failure = {"HTTP/1.1 304 Not Modified"}},
        FaultCase{.name = "RedirectWithoutLocation",
                  .a = {Reply("HTTP/1.1 307 Temporary Redirect\r\nContent-Length: 0\r\n\r\n")},
                  .failure = {"HTTP/1.1 307 Temporary Redirect"}},
        // The first reply's body is not the album's: the run must take the second.
        Succeeds({.name = "OkWithLocation",
                  .a = {Reply("HTTP/1.1 200 OK\r\nLocation: /album\r\n" +
                              Ok("x song=\"decoy\" >\r\n.").substr(17)),
                        Reply(Ok(kAlbum))}}),
        // Only the fragment changes: the same address again, whatever bytes the fragment holds.
        Succeeds({.name = "FragmentOnlyLocation",
                  .a = {Redirect("302 Found", "#a b\x01\xb2\xe2"), Reply(Ok(kAlbum))}}),
        FaultCase{.name = "RedirectLoop",
                  .a = Repeat(Redirect("302 Found", "/photo2video/_.php?a=play&id=fault7"), 20),
                  .failure = {"Too many redirects"}},
        Succeeds({.name = "RedirectToAnotherHost",
                  .a = {Redirect("301 Moved Permanently", "http://127.0.0.2:{B}/moved?id=7")},
                  .b = {Reply(Ok(kAlbum))},
                  .pathOnB = "/moved?id=7"}),
        // The second hop's relative Location is seen from the other host's directory.
        Succeeds({.name = "RelativeLocationOnTheOtherHost",
                  .a = {Redirect("302 Found", "http://127.0.0.2:{B}/dir/first?id=7")},
                  .b = {Redirect("302 Found", "next?id=7"), Reply(Ok(kAlbum))},
                  .pathOnB = "/dir/next?id=7"}),
        // A lone CR inside the Location cannot start a header line of the next request: the
        // address is refused (curl_url's text), or the reply with it, and the other host is
        // never asked.
        FaultCase{.name = "LocationWithALoneCr",
                  .a = {Redirect("302 Found", "http://127.0.0.2:{B}/next\rX-Injected: 1")},
                  .b = {Reply(Ok(kAlbum))},
                  // libcurl 7.88 calls the CR a bad path, 8.14 malformed input; 8.22 refuses
                  // the header line itself.
                  .failure = {curl_url_strerror(CURLUE_BAD_PATH),
                              curl_url_strerror(CURLUE_MALFORMED_INPUT), "Invalid HTTP response"}},
        FaultCase{.name = "RedirectToHttps",
                  .a = {Redirect("302 Found", "https://127.0.0.2:{B}/s")},
                  .b = Repeat(Exchange().NoRead().Send("HTTP/1.1 200 OK\r\n\r\n"), 2),
                  .failure = {kLibcurlText}},
        Succeeds({.name = "ChunkedWithExtensionsAndTrailers", .a = {Reply(kChunkedAlbum)}}),
        Succeeds({.name = "CloseDelimited", .a = {Reply("HTTP/1.0 200 OK\r\n\r\n" + kAlbum)}}),
        FaultCase{.name = "OversizeBody",
                  .a = {Exchange().Send("HTTP/1.0 200 OK\r\n\r\n" + kAlbum).SendFill(4096, 'z')},
                  .failure = {"Reply larger than 256 MiB"},
                  .replyLimit = 4096},
        FaultCase{.name = "MalformedStatusLine",
                  .a = {Reply("HTTP/1.1 2O0 OK\r\nContent-Length: 0\r\n\r\n")},
                  .failure = {kInvalid}},
        FaultCase{.name = "Http09Reply", .a = {Reply(kAlbum)}, .failure = {kInvalid}},
        FaultCase{.name = "NulAndEveryByteValue",
                  .a = {Reply(Ok(kAllBytesBody))},
                  .song = std::string("s\0ng", 4),
                  .pictures = {std::string("p\0\xff", 3)},
                  .rest = "\n" + AllByteValues()}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zorvane
