// Hostile album addresses through the real run: whatever the address holds, the request that
// reaches the server is one request line and exactly the four header lines. The id stands in it
// as the address held it, but for the bytes that would break the line or change the query
// (blanks and control bytes, DEL, '#', '%', '&'), which arrive as %XX; nothing is added or cut,
// and the run ends.

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "AnalysisRun.h"
#include "Failure.h"
#include "LoopbackSettings.h"
#include "RecordingHost.h"
#include "ResponseScanner.h"
#include "ScriptedServer.h"

namespace zorvane {
namespace {

using namespace std::chrono_literals;
using namespace std::string_literals;
using test::RecordingHost;
using test::Reply;
using test::ScriptedServer;

std::string Repeat(const std::string& text, std::size_t times) {
  std::string out;
  out.reserve(text.size() * times);
  for (std::size_t i = 0; i < times; ++i) out += text;
  return out;
}

struct HostileCase {
  const char* name;
  std::string address;
  std::string id;  // as it must stand after "id=" on the request line
  // Instead: the run fails with this text and nothing at all reaches the server.
  std::optional<std::string> failure = std::nullopt;
};
void PrintTo(const HostileCase& c, std::ostream* out) { *out << c.name; }

class HostileAddress : public testing::TestWithParam<HostileCase> {
 protected:
  void SetUp() override { scanner.PictureList = std::make_unique<StringList>(); }

  ResponseScanner scanner;
};

TEST_P(HostileAddress, RequestStaysOneLineWithTheFourHeaders) {
  ScriptedServer server(
      {Reply("HTTP/1.1 200 OK\r\nContent-Length: 16\r\n\r\nx path=\"p\" />\r\n.")});
  const RequestSettings settings = test::LoopbackSettings(server.port());

  RecordingHost host(GetParam().address, scanner);
  if (GetParam().failure) {
    try {
      AnalysisRun(host, scanner, settings);
      ADD_FAILURE() << "the run succeeded";
    } catch (const Failure& failure) {
      EXPECT_EQ(failure.text(), *GetParam().failure);
    }
    for (const std::string& request : server.Requests()) EXPECT_EQ(request, "");
    EXPECT_TRUE(host.runEnabled);
    return;
  }
  AnalysisRun(host, scanner, settings);

  ASSERT_EQ(server.Requests().size(), 1u);
  const std::string request = server.Requests()[0];
  const std::string expected = "GET /photo2video/_.php?a=play&id=" + GetParam().id +
                               " HTTP/1.1\r\n"
                               "Content-Type: text/html\r\n"
                               "Host: 127.0.0.1:" +
                               std::to_string(server.port()) +
                               "\r\n"
                               "Accept: text/html, */*\r\n"
                               "User-Agent: Mozilla/3.0 (compatible; Indy Library)\r\n"
                               "\r\n";
  if (request != expected) {
    // The head of a long request is enough to see what went wrong.
    ADD_FAILURE() << "request (" << request.size() << " bytes) begins:\n"
                  << request.substr(0, 300) << "\nexpected (" << expected.size()
                  << " bytes) begins:\n"
                  << expected.substr(0, 300);
  }
  // The run went on to the end with the reply it got.
  EXPECT_EQ(*scanner.PictureList, StringList{"p"});
  EXPECT_TRUE(host.runEnabled);
  EXPECT_TRUE(host.notices.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, HostileAddress,
    testing::Values(
        HostileCase{"CrLfHeaderInjection", "http://h/p_a\r\nX-Injected: 1\r\n\r\nGET /.swf",
                    "a%0D%0Ax-injected:%201%0D%0A%0D%0Aget%20/"},
        HostileCase{"CrLfAlone", "\r\n.swf", "%0A"},  // no "p_": the id starts at the 2nd byte
        HostileCase{"Hash", "http://h/p_a#frag.swf", "a%23frag"},
        HostileCase{"Ampersand", "http://h/p_a&id=other&a=x.swf", "a%26id=other%26a=x"},
        HostileCase{"Percent", "http://h/p_%41%00%zz.swf", "%2541%2500%25zz"},
        HostileCase{"QueryPunctuation", "http://h/p_+ = : / ? ; @.swf",
                    "+%20=%20:%20/%20?%20;%20@"},
        HostileCase{"Spaces", "  http://h/p_ a  b .swf", "%20a%20%20b%20"},
        HostileCase{"Tabs", "\thttp://h/p_a\tb\t.swf", "a%09b%09"},
        HostileCase{"ControlBytesAndDel", "http://h/p_\x01\x1f\x7f\x80.swf", "%01%1F%7F\x80"},
        HostileCase{"NulByte", "http://h/p_a\0b.swf"s, "a%00b"},
        // 相册/你好 in code page 936, sent raw; 丄 (81 41) has a trail byte in A..Z, which is
        // lowered.
        HostileCase{"ChineseCodePage936",
                    "http://h/\xcf\xe0\xb2\xe1/p_\xc4\xe3\xba\xc3\x81\x41.swf",
                    "\xc4\xe3\xba\xc3\x81\x61"},
        HostileCase{"TenKilobyteId", "http://h/p_" + Repeat("\xb2\xe2", 5 * 1024) + ".swf",
                    Repeat("\xb2\xe2", 5 * 1024)},
        HostileCase{"HalfMegabyteId", "http://h/p_" + Repeat("A%", 128 * 1024) + ".SWF",
                    Repeat("a%25", 128 * 1024)},
        // libcurl builds no request head of 1 MiB or more: the run fails before anything is sent.
        HostileCase{"OneMegabyteId", "http://h/p_" + Repeat("A%", 512 * 1024) + ".SWF", "",
                    "Address too long for a request"},
        // A paste longer than any address libcurl parses is still an address too long.
        HostileCase{"EightMegabyteId", "http://h/p_" + Repeat("A", 8'000'001) + ".swf", "",
                    "Address too long for a request"},
        HostileCase{"OneMegabyteBeforeTheId", "http://h/" + Repeat("Q", 1 << 20) + "/p_Id.swf",
                    "id"},
        HostileCase{"EmptyIdAfterPrefix", "p_.swf", ""}, HostileCase{"SwfAlone", ".swf", ""},
        HostileCase{"UpperCase", "HTTP://PHOTO.EXAMPLE/X/P_ABC.SWF", "abc"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zorvane
