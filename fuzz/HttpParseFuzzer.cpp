// The play-data request's own parsing on arbitrary bytes: response header lines as libcurl hands
// them over, the Location they yield resolved against the current address, and the next hop's
// address taken apart. Whatever a server sends, the next request must stay one request line
// with one Host line, or fail with a text.
//
// Input: byte 0 picks the current address (odd: "http://" and the first line of the input);
// the rest is header lines, each ended by LF as libcurl splits them.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "Failure.h"
#include "HttpParsing.h"

namespace {

using zorvane::Failure;
using zorvane::http::ResponseHead;

constexpr const char* kBases[] = {
    "http://127.0.0.1:88/photo2video/_.php?a=play&id=xy12",
    "https://photo.example/a/b/c.php?x=1#top",
    "http://[::1]:8080/p/q",
    "http://user:pass@host.example:1/dir/",
};

[[noreturn]] void Fail(const char* what, std::string_view detail) {
  std::fprintf(stderr, "http parse fault: %s \"%.*s\"\n", what, static_cast<int>(detail.size()),
               detail.data());
  std::abort();
}

bool IsBlank(char c) { return static_cast<unsigned char>(c) <= 0x20; }

// A byte that would end or split a request line or header line, or that curl sends raw.
bool BreaksALine(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte <= 0x20 || byte == 0x7f;
}

void CheckHead(const ResponseHead& head) {
  if (head.statusLine.find_first_of("\r\n") != std::string::npos) {
    Fail("line end inside the status line", head.statusLine);
  }
  if (head.headersEnded && head.code < 200) Fail("headers ended after a 1xx", head.statusLine);
  if (!head.location.empty() && (IsBlank(head.location.front()) || IsBlank(head.location.back()))) {
    Fail("Location not trimmed", head.location);
  }
  if (head.location.find('\n') != std::string::npos) Fail("LF inside Location", head.location);
}

// The next hop, as the client would make it from this Location.
void CheckNextHop(const std::string& current, const std::string& location) {
  std::string next;
  try {
    next = zorvane::http::ResolveLocation(current, location);
  } catch (const Failure& failure) {
    if (failure.text().empty()) Fail("empty failure text for Location", location);
    return;
  }
  zorvane::http::Target target;
  try {
    target = zorvane::http::ParseTarget(next);
  } catch (const Failure& failure) {
    if (failure.text().empty()) Fail("empty failure text for address", next);
    return;
  }
  if (target.scheme != "http" && target.scheme != "https") return;  // refused by protocol
  for (char c : target.url) {
    if (BreaksALine(c)) Fail("raw blank or control byte in the next address", target.url);
  }
  // The request line's target goes out verbatim.
  const std::string requestTarget = zorvane::http::RequestTarget(target.url);
  if (requestTarget.empty() || requestTarget.front() != '/') {
    Fail("request target does not start with '/'", requestTarget);
  }
  if (requestTarget.find('#') != std::string::npos)
    Fail("fragment in the request target", requestTarget);
  for (char c : target.host) {
    if (BreaksALine(c) || c == '/' || c == '?' || c == '#' || c == '@') {
      Fail("bad byte in the next Host", target.host);
    }
  }
  if (target.port.empty() || target.port.find_first_not_of("0123456789") != std::string::npos) {
    Fail("port is not a number", target.port);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  if (input.empty()) return 0;
  const auto pick = static_cast<unsigned char>(input[0]);
  input.remove_prefix(1);

  std::string current;
  if (pick & 1u) {
    const std::size_t end = input.find('\n');
    current = "http://" + std::string(input.substr(0, end));
    input.remove_prefix(end == std::string_view::npos ? input.size() : end + 1);
    try {
      zorvane::http::ParseTarget(current);
    } catch (const Failure&) {
      return 0;  // the client fails before any request; nothing more to see
    }
  } else {
    current = kBases[(pick >> 1) % std::size(kBases)];
  }

  ResponseHead head;
  while (!input.empty()) {
    const std::size_t end = input.find('\n');
    const std::string_view line = input.substr(0, end == std::string_view::npos ? end : end + 1);
    input.remove_prefix(line.size());
    head.Read(line);
    CheckHead(head);
  }
  if (!head.location.empty()) CheckNextHop(current, head.location);
  return 0;
}
