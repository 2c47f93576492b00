// The scripted server itself, where the tests lean on more than "it sends what it is given": the
// hold the window tests use, with the real client on the other end.

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>

#include "HttpClient.h"
#include "HttpReplies.h"
#include "LoopbackSettings.h"
#include "ScriptedServer.h"

namespace zorvane::test {
namespace {

using namespace std::chrono_literals;

// The request has arrived, the client is still waiting, and the reply goes out only when the test
// lets it; other connections are served meanwhile.
TEST(ScriptedServerHold, KeepsTheClientWaitingUntilReleased) {
  ScriptedServer server({Exchange().Hold().Send(Ok("released")), Reply(Ok("second"))});
  const auto fetch = [&server](const std::string& path) {
    HttpClient client(LoopbackSettings(server.port()));
    return client.Get(server.Address(path));
  };
  auto first = std::async(std::launch::async, fetch, "/first");
  ASSERT_TRUE(server.WaitForRequests(1, 10s));
  EXPECT_TRUE(server.Requests().at(0).starts_with("GET /first HTTP/1.1\r\n"));
  EXPECT_EQ(first.wait_for(0s), std::future_status::timeout);
  // A second connection is served while the first is held.
  EXPECT_EQ(fetch("/second"), "second");
  EXPECT_EQ(first.wait_for(0s), std::future_status::timeout);
  server.Release(0);
  ASSERT_EQ(first.wait_for(10s), std::future_status::ready);
  EXPECT_EQ(first.get(), "released");
  EXPECT_TRUE(server.WaitForFinished(2, 10s));
  EXPECT_FALSE(server.WaitForRequests(3, 0s));
}

}  // namespace
}  // namespace zorvane::test
