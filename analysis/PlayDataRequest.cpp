#include "PlayDataRequest.h"

#include <string>

namespace zorvane {
namespace {

bool Unreserved(unsigned char byte) {
  return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
         (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_' || byte == '~';
}

}  // namespace

std::string PlayDataAddress(const RequestSettings& settings, std::string_view albumId) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  // An IPv6 literal needs brackets in an address.
  const bool bracket = settings.host.find(':') != std::string::npos && settings.host[0] != '[';
  std::string address = "http://";
  address += bracket ? "[" + settings.host + "]" : settings.host;
  address += ':' + std::to_string(settings.port) + "/photo2video/_.php?a=play&id=";
  // A raw space, control byte, '#', '&' or '%' would break the request line or change the query.
  for (char c : albumId) {
    const auto byte = static_cast<unsigned char>(c);
    if (Unreserved(byte)) {
      address += c;
    } else {
      address += '%';
      address += kHex[byte >> 4];
      address += kHex[byte & 0x0F];
    }
  }
  return address;
}

}  // namespace zorvane
