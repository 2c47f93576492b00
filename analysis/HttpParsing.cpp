#include "HttpParsing.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <optional>

#include "CurlHandles.h"
#include "Failure.h"
#include "TextPrimitives.h"

namespace zorvane::http {
namespace {

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() &&
         std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
           return std::tolower(static_cast<unsigned char>(a)) ==
                  std::tolower(static_cast<unsigned char>(b));
         });
}

std::string UrlPart(CURLU* url, CURLUPart part, unsigned flags = 0) {
  char* text = nullptr;
  const CURLUcode rc = curl_url_get(url, part, &text, flags);
  if (rc != CURLUE_OK) throw Failure(curl_url_strerror(rc));
  return CurlPtr<char>(text).get();
}

// An address or reference taken apart as RFC 3986 appendix B does, without its fragment.
struct Reference {
  std::optional<std::string_view> scheme;
  std::optional<std::string_view> authority;
  std::string_view path;
  std::optional<std::string_view> query;
};

Reference Split(std::string_view text) {
  Reference parts;
  text = text.substr(0, text.find('#'));
  const std::size_t colon = text.find_first_of(":/?");
  if (colon != std::string_view::npos && colon > 0 && text[colon] == ':') {
    parts.scheme = text.substr(0, colon);
    text.remove_prefix(colon + 1);
  }
  if (text.starts_with("//")) {
    text.remove_prefix(2);
    const std::size_t end = std::min(text.find_first_of("/?"), text.size());
    parts.authority = text.substr(0, end);
    text.remove_prefix(end);
  }
  const std::size_t question = text.find('?');
  parts.path = text.substr(0, question);
  if (question != std::string_view::npos) parts.query = text.substr(question + 1);
  return parts;
}

// RFC 3986 section 5.2.4. Each byte is moved or dropped once, and a dropped segment is looked at
// once more, so the work stays linear in the path's length.
std::string RemoveDotSegments(std::string_view in) {
  std::string out;
  const auto dropLastSegment = [&out] {
    const std::size_t slash = out.rfind('/');
    out.erase(slash == std::string::npos ? 0 : slash);
  };
  while (!in.empty()) {
    if (in.starts_with("../")) {
      in.remove_prefix(3);
    } else if (in.starts_with("./") || in.starts_with("/./")) {
      in.remove_prefix(2);
    } else if (in == "/.") {
      in = "/";
    } else if (in.starts_with("/../")) {
      in.remove_prefix(3);
      dropLastSegment();
    } else if (in == "/..") {
      in = "/";
      dropLastSegment();
    } else if (in == "." || in == "..") {
      in = {};
    } else {
      const std::size_t end = std::min(in.find('/', 1), in.size());
      out.append(in.substr(0, end));
      in.remove_prefix(end);
    }
  }
  return out;
}

}  // namespace

Target ParseTarget(const std::string& address) {
  // curl_url would read only up to a NUL; the rest would still be sent.
  if (address.find('\0') != std::string::npos) {
    throw Failure(curl_url_strerror(CURLUE_MALFORMED_INPUT));
  }
  CurlPtr<CURLU> url(curl_url());
  if (!url) throw Failure(curl_easy_strerror(CURLE_OUT_OF_MEMORY));
  const CURLUcode rc = curl_url_set(url.get(), CURLUPART_URL, address.c_str(), 0);
  if (rc != CURLUE_OK) throw Failure(curl_url_strerror(rc));
  Target target{address, UrlPart(url.get(), CURLUPART_SCHEME), UrlPart(url.get(), CURLUPART_HOST),
                UrlPart(url.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT)};
  // curl_url decodes a host's percent-encoding and refuses the control bytes below 0x20 that
  // come out of it, but not DEL: "%7F" would reach the Host line and the name look-up raw.
  if (std::any_of(target.host.begin(), target.host.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7f;
      })) {
    throw Failure(curl_url_strerror(CURLUE_BAD_HOSTNAME));
  }
  return target;
}

// Resolved here rather than by curl_url, which percent-encodes every byte of 0x80 and above of a
// relative reference (in lower-case hex) and turns a space in its query into '+': a server that
// looks its query up undecoded would be asked for something else than it named.
std::string ResolveLocation(const std::string& current, const std::string& location) {
  std::string spaced;
  spaced.reserve(location.size());
  for (char c : location) {
    if (c == ' ') {
      spaced += "%20";
    } else {
      spaced += c;
    }
  }
  const Reference base = Split(current);
  const Reference ref = Split(spaced);

  Reference target;
  std::string path;
  if (ref.scheme) {
    target = ref;
    path = RemoveDotSegments(ref.path);
  } else {
    target.scheme = base.scheme;
    if (ref.authority) {
      target.authority = ref.authority;
      target.query = ref.query;
      path = RemoveDotSegments(ref.path);
    } else {
      target.authority = base.authority;
      if (ref.path.empty()) {
        path = base.path;
        target.query = ref.query ? ref.query : base.query;
      } else {
        target.query = ref.query;
        if (ref.path.front() == '/') {
          path = RemoveDotSegments(ref.path);
        } else if (base.authority && base.path.empty()) {
          // Appended: "/" + string trips GCC's -Wrestrict at -O3 (a false overlap in operator+).
          path = RemoveDotSegments(std::string("/").append(ref.path));
        } else {
          const std::size_t slash = base.path.rfind('/');
          const std::string_view directory =
              slash == std::string_view::npos ? std::string_view{} : base.path.substr(0, slash + 1);
          path = RemoveDotSegments(std::string(directory) + std::string(ref.path));
        }
      }
    }
  }

  std::string resolved;
  if (target.scheme) (resolved += *target.scheme) += ':';
  if (target.authority) (resolved += "//") += *target.authority;
  resolved += path;
  if (target.query) (resolved += '?') += *target.query;
  return resolved;
}

std::string RequestTarget(std::string_view url) {
  url = url.substr(0, url.find('#'));
  const std::size_t authority = url.find("//");
  const std::size_t from = authority == std::string_view::npos ? 0 : authority + 2;
  const std::size_t path = url.find_first_of("/?", from);
  if (path == std::string_view::npos) return "/";
  // Appended, as in ResolveLocation (-Wrestrict).
  if (url[path] == '?') return std::string("/").append(url.substr(path));
  return std::string(url.substr(path));
}

void ResponseHead::Read(std::string_view line) {
  if (line.starts_with("HTTP/")) {
    *this = ResponseHead{};
    statusLine = line.substr(0, line.find_first_of("\r\n"));
    const auto space = statusLine.find(' ');
    if (space != std::string::npos) code = std::atoi(statusLine.c_str() + space + 1);
    inHeaders = true;
  } else if (line == "\r\n" || line == "\n") {
    if (inHeaders && code >= 200) headersEnded = true;
    inHeaders = false;
  } else if (inHeaders && StartsWithNoCase(line, "location:")) {
    // Only inside the header block: trailers of a chunked body do not redirect.
    location = Trim(line.substr(9));
  }
}

}  // namespace zorvane::http
