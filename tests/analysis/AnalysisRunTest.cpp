// The analysis run on the real request against a scripted loopback server, with the window's six
// operations recorded: the address checks and their notices, the album id on the request line,
// the order of the operations and the lines of the pane, and how a failure ends the run.

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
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
using test::Exchange;
using test::RecordingHost;
using test::Reply;
using test::ScriptedServer;

const std::string& kHeader = test::kPaneHeader;
const std::string kSongTitle(kSongSectionTitle);
const std::string kPictureTitle(kPictureSectionTitle);

std::string RequestLine(const std::string& request) {
  return request.substr(0, request.find("\r\n"));
}

const std::string kAlbum = "http://photo.example/album/p_Xy12.swf";

class AnalysisRunTest : public ::testing::Test {
 protected:
  void SetUp() override { test::LeaveEarlierRun(scanner); }

  ResponseScanner scanner;
};

TEST_F(AnalysisRunTest, AddressChecks) {
  struct Case {
    std::string address;
    std::optional<std::string_view> notice;  // none: the request is sent
  };
  const Case cases[] = {
      {"", kEmptyAddressNotice},
      {"   ", kBadAddressNotice},  // blanks are text: they fail the ending test
      {"http://h/p_a.swf ", kBadAddressNotice},
      {"http://h/p_a.swf.html", kBadAddressNotice},
      {"swf", kBadAddressNotice},
      {".sw", kBadAddressNotice},
      {"http://h/p_a.swg", kBadAddressNotice},
      {"http://h/p_a.SWF", std::nullopt},
      {"HTTP://HOST/X/P_ABC.SwF", std::nullopt},
      {".swf", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("address \"" + c.address + "\"");
    SetUp();
    ScriptedServer server({Reply(test::Ok(""))});
    RecordingHost host(c.address, scanner);
    AnalysisRun(host, scanner, test::LoopbackSettings(server.port()));
    if (c.notice) {
      EXPECT_EQ(host.Calls(),
                (std::vector<std::string>{"AddressText", "ShowNotice " + std::string(*c.notice)}));
      // A notice changes nothing else.
      EXPECT_EQ(server.Connections(), 0u);
      EXPECT_EQ(host.pane, std::vector<std::string>{"<earlier results>"});
      EXPECT_EQ(scanner.ResponseText.View(), "earlier reply");
      EXPECT_EQ(*scanner.PictureList, StringList{"earlier.jpg"});
    } else {
      EXPECT_EQ(server.Requests().size(), 1u);
      EXPECT_EQ(host.pane, (std::vector<std::string>{kHeader, kSongTitle, "", kPictureTitle}));
    }
  }
}

TEST_F(AnalysisRunTest, AlbumIdReachesTheRequestLine) {
  struct Case {
    std::string address;
    std::string query;  // what follows "id=" on the request line
  };
  const Case cases[] = {
      {kAlbum, "xy12"},
      {"HTTP://HOST/X/P_ABC.SWF", "abc"},
      {"http://h/p_ab.swf/c.swf", "ab"},  // ends at the first ".swf"
      {"http://h/p_a_p_b.swf", "a_p_b"},  // starts after the first "p_"
      {"abc.swf", "bc"},                  // no "p_": from the second byte
      {"http://h/.swf/p_x.swf", ""},      // first ".swf" before the first "p_"
      {"http://h/p_.swf", ""},            // ".swf" right after "p_"
      {"x.swf", ""},
      {"http://h/p_a%26b#c.swf", "a%2526b%23c"},  // sent as data, not as query syntax
      // Only A to Z are lowered, also where they are the second byte of a double-byte character.
      {"http://h/p_\xb0\xa1 \xb0Q\xc0.swf", "\xb0\xa1%20\xb0q\xc0"},
      // Z is the last byte lowered, also as a trail byte: 乑 is 81 5A in code page 936.
      {"HTTP://H/P_AZ@[.SWF", "az@["},
      {"http://h/p_\x81\x5a\x81\x41.swf", "\x81z\x81\x61"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("address \"" + c.address + "\"");
    SetUp();
    ScriptedServer server({Reply(test::Ok(""))});
    RecordingHost host(c.address, scanner);
    AnalysisRun(host, scanner, test::LoopbackSettings(server.port()));
    ASSERT_EQ(server.Requests().size(), 1u);
    EXPECT_EQ(RequestLine(server.Requests()[0]),
              "GET /photo2video/_.php?a=play&id=" + c.query + " HTTP/1.1");
  }
}

TEST_F(AnalysisRunTest, OrderOfOperationsAndLines) {
  ScriptedServer server(
      {Reply(test::Ok("<album>\r\n<m song=\"a.mp3\" >\r\n<p path=\"b.jpg\" />\r\n"
                      "<p path=\"c.jpg\" />\r\n</album>\r\n"))});
  RecordingHost host(kAlbum, scanner);
  bool clientReleasedFirst = false;
  host.onSetRunEnabled = [&](bool enabled) {
    // The client closes its connection when it is released; the button comes back after that.
    if (enabled) clientReleasedFirst = server.WaitForFinished(1, 2s);
  };
  AnalysisRun(host, scanner, test::LoopbackSettings(server.port()));

  EXPECT_EQ(host.Calls(), (std::vector<std::string>{
                              "AddressText",
                              "SetRunEnabled 0",
                              "ClearResults",
                              "AddResultLine " + kSongTitle,
                              "PlayMedia a.mp3",  // playback starts before the line is written
                              "AddResultLine a.mp3",
                              "AddResultLine ",
                              "AddResultLine " + kPictureTitle,
                              "AddResultLine b.jpg",
                              "AddResultLine c.jpg",
                              "SetRunEnabled 1",
                          }));
  EXPECT_TRUE(clientReleasedFirst);
  EXPECT_EQ(*scanner.PictureList, (StringList{"b.jpg", "c.jpg"}));
}

TEST_F(AnalysisRunTest, FollowsRedirects) {
  ScriptedServer server;
  server.Add(Reply("HTTP/1.1 302 Found\r\nLocation: " + server.Address("/moved?id=xy12") +
                   "\r\nContent-Length: 0\r\n\r\n"));
  server.Add(Reply(test::Ok("x song=\"a.mp3\" >\r\n")));
  RecordingHost host(kAlbum, scanner);
  AnalysisRun(host, scanner, test::LoopbackSettings(server.port()));
  ASSERT_EQ(server.Requests().size(), 2u);
  EXPECT_EQ(RequestLine(server.Requests()[1]), "GET /moved?id=xy12 HTTP/1.1");
  EXPECT_EQ(host.pane, (std::vector<std::string>{kHeader, kSongTitle, "a.mp3", "", kPictureTitle}));
}

TEST_F(AnalysisRunTest, WhatThePaneShows) {
  struct Case {
    const char* name;
    std::string body;
    std::vector<std::string> lines;  // after the header
    std::vector<std::string> played;
  };
  const Case cases[] = {
      {"several songs: only the first",
       "x song=\"a.mp3\" >\r\nsong=\"b.mp3\" >\r\n<p path=\"c.jpg\" />\r\n",
       {kSongTitle, "a.mp3", "", kPictureTitle, "c.jpg"},
       {"a.mp3"}},
      {"pictures before the song are not listed",
       "x path=\"b.jpg\" />\r\npath=\"c.jpg\" />\r\nsong=\"a.mp3\" >\r\n",
       {kSongTitle, "a.mp3", "", kPictureTitle},
       {"a.mp3"}},
      {"no song", "x path=\"b.jpg\" />\r\n", {kSongTitle, "", kPictureTitle, "b.jpg"}, {}},
      {"a reply beginning with the song key has no song",
       "song=\"a.mp3\" >\r\n",
       {kSongTitle, "", kPictureTitle},
       {}},
      {"no markers at all", "<html>nothing here</html>", {kSongTitle, "", kPictureTitle}, {}},
      {"empty reply", "", {kSongTitle, "", kPictureTitle}, {}},
      {"bytes as received, none converted",
       "x song=\"\xb8\xe8.mp3\" >\r\n<p path=\"&amp;\xa1\xfe.jpg\" />\r\n",
       {kSongTitle, "\xb8\xe8.mp3", "", kPictureTitle, "&amp;\xa1\xfe.jpg"},
       {"\xb8\xe8.mp3"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    ScriptedServer server({Reply(test::Ok(c.body))});
    RecordingHost host(kAlbum, scanner);
    AnalysisRun(host, scanner, test::LoopbackSettings(server.port()));
    std::vector<std::string> lines = c.lines;
    lines.insert(lines.begin(), kHeader);
    EXPECT_EQ(host.pane, lines);
    std::vector<std::string> played;
    for (const std::string& call : host.Calls()) {
      if (call.starts_with("PlayMedia ")) played.push_back(call.substr(10));
    }
    EXPECT_EQ(played, c.played);
    EXPECT_TRUE(host.runEnabled);
  }
}

TEST_F(AnalysisRunTest, RequestFailureEndsTheRun) {
  struct Case {
    const char* name;
    Exchange exchange;
    std::string text;
  };
  const Case cases[] = {
      {"error status", Reply("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n"),
       "HTTP/1.1 404 Not Found"},
      {"closed before the status line", Exchange().Close(), "Connection Closed Gracefully."},
      {"reset after the request", Exchange().Reset(),
       "Socket Error # 104\r\nConnection reset by peer"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    ScriptedServer server({c.exchange});
    RecordingHost host(kAlbum, scanner);
    try {
      AnalysisRun(host, scanner, test::LoopbackSettings(server.port()));
      ADD_FAILURE() << "the run did not fail";
    } catch (const Failure& failure) {
      EXPECT_EQ(failure.text(), c.text);
    }
    EXPECT_EQ(host.Calls(), (std::vector<std::string>{"AddressText", "SetRunEnabled 0",
                                                      "ClearResults", "SetRunEnabled 1"}));
    EXPECT_EQ(host.pane, std::vector<std::string>{kHeader});
    EXPECT_TRUE(scanner.ResponseText.View().empty());
    EXPECT_TRUE(scanner.PictureList->empty());
  }
}

TEST_F(AnalysisRunTest, PlaybackFailureEndsTheRun) {
  ScriptedServer server(
      {Reply(test::Ok("x song=\"a.mp3\" >\r\n<p path=\"b.jpg\" />\r\n<p path=\"c.jpg\" />\r\n"))});
  RecordingHost host(kAlbum, scanner);
  host.playFailure = "OLE error 80004005";
  try {
    AnalysisRun(host, scanner, test::LoopbackSettings(server.port()));
    ADD_FAILURE() << "the run did not fail";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.text(), "OLE error 80004005");
  }
  EXPECT_EQ(host.pane, (std::vector<std::string>{kHeader, kSongTitle}));
  ASSERT_FALSE(host.Calls().empty());
  EXPECT_EQ(host.Calls().back(), "SetRunEnabled 1");
  EXPECT_TRUE(scanner.PictureList->empty());
}

TEST_F(AnalysisRunTest, RunButtonIsDisabledWhileTheRequestIsOutstanding) {
  ScriptedServer server({Exchange().Hold().Send(test::Ok("x song=\"a.mp3\" >\r\n"))});
  RecordingHost host(kAlbum, scanner);
  std::optional<std::string> failed;
  std::thread run([&] {
    try {
      AnalysisRun(host, scanner, test::LoopbackSettings(server.port()));
    } catch (const Failure& failure) {
      failed = failure.text();
    }
  });
  const bool arrived = server.WaitForRequests(1, 10s);
  EXPECT_TRUE(arrived);
  EXPECT_FALSE(host.runEnabled);
  server.ReleaseAll();
  run.join();
  EXPECT_EQ(failed, std::nullopt);
  EXPECT_TRUE(host.runEnabled);
  EXPECT_EQ(host.pane, (std::vector<std::string>{kHeader, kSongTitle, "a.mp3", "", kPictureTitle}));
}

}  // namespace
}  // namespace zorvane
