#include "PlayDataRequest.h"

#include <string>

namespace zorvane {
namespace {

// A byte that would break the request line (a blank or control byte, DEL) or change what the
// server is asked: '#' would end the query, '%' start an escape, '&' another key.
bool BreaksTheRequest(unsigned char byte) {
  return byte <= 0x20 || byte == 0x7F || byte == '#' || byte == '%' || byte == '&';
}

}  // namespace

std::string PlayDataAddress(const RequestSettings& settings, std::string_view albumId) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  // An IPv6 literal needs brackets in an address.
  const bool bracket = settings.host.find(':') != std::string::npos && settings.host[0] != '[';
  std::string address = "http://";
  address += bracket ? "[" + settings.host + "]" : settings.host;
  address += ':' + std::to_string(settings.port) + "/photo2video/_.php?a=play&id=";
  // Every other byte goes out as it stands, as the original Windows program sent it: code page 936
  // bytes of 0x80 and above, and '+' ':' '/' '=' '?', which neither end the line nor change the
  // query's keys.
  for (char c : albumId) {
    const auto byte = static_cast<unsigned char>(c);
    if (!BreaksTheRequest(byte)) {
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
