/*
 * Builds synthetic album replies of a requested size for the benchmarks. Make writes the head,
 * then one line a picture, then the closing tag; it first takes the fixed parts off the size and
 * shares the rest among the lines. PictureAddress pads each address to the resulting length, and
 * its output depends only on its arguments, so a caller can rebuild an address to compare.
 */
#include "AlbumReply.h"

#include <algorithm>
#include <cstdio>

namespace zorvane::bench {
namespace {

constexpr std::string_view kTail = "</album>\r\n";

std::string Head(std::string_view songAddress) {
  std::string head = "<?xml version=\"1.0\" encoding=\"gb2312\"?>\r\n<album id=\"bench\">\r\n";
  head += "<music song=\"";
  head += songAddress;
  head += "\" >\r\n";
  return head;
}

}  // namespace

std::string PictureAddress(std::size_t i, std::size_t length) {
  char number[32];
  std::snprintf(number, sizeof number, "%08zu", i);
  std::string address = "http://img.example/photo/";
  address += number;
  const std::string_view suffix = ".jpg";
  // The strict comparison leaves room for the slash, so the unsigned count below cannot wrap. An
  // unpadded address has 37 bytes: length 40 adds a slash and 2 letters, while 37 or less adds
  // nothing.
  if (address.size() + suffix.size() < length) {
    address += '/';
    address.append(length - address.size() - suffix.size(), 'a' + static_cast<char>(i % 26));
  }
  address += suffix;
  return address;
}

namespace {

// Every picture line is `<p path="ADDRESS" />\r\n` (or with `path= "`): 15 bytes of frame.
constexpr std::size_t kFrame = 15;

std::size_t AddressLength(std::size_t bytes, std::size_t pictures, std::size_t fixed) {
  // With 10122 bytes, 122 of them fixed, and 100 pictures, each line gets 100 bytes and its
  // address 85. Division rounds down, and both tests keep the unsigned subtractions from wrapping.
  const std::size_t perLine =
      bytes > fixed ? (bytes - fixed) / std::max<std::size_t>(pictures, 1) : 0;
  return perLine > kFrame ? perLine - kFrame : 0;
}

std::string Make(std::size_t bytes, std::size_t pictures, std::string_view songAddress,
                 std::string_view open) {
  std::string reply = Head(songAddress);
  const std::size_t length = AddressLength(bytes, pictures, reply.size() + kTail.size());
  reply.reserve(bytes + 64);
  for (std::size_t i = 0; i < pictures; ++i) {
    reply += open;
    reply += PictureAddress(i, length);
    reply += "\" />\r\n";
  }
  reply += kTail;
  return reply;
}

}  // namespace

std::string MakeAlbumReply(std::size_t bytes, std::size_t pictures, std::string_view songAddress) {
  return Make(bytes, pictures, songAddress, "<p path=\"");
}

std::string MakeMalformedAlbumReply(std::size_t bytes, std::size_t pictures) {
  return Make(bytes, pictures, "http://127.0.0.1:9/media/song.mp3", "<p path= \"");
}

}  // namespace zorvane::bench
