#include "AnalysisRun.h"

#include <string>
#include <string_view>

#include "PlayDataFetch.h"
#include "RunTexts.h"

namespace zorvane {
namespace {

// Keeps the run button disabled for as long as it lives, so that it comes back on every exit.
class RunButtonDisabled {
 public:
  explicit RunButtonDisabled(AnalysisHost& host) : host_(host) { host_.SetRunEnabled(false); }
  ~RunButtonDisabled() { host_.SetRunEnabled(true); }
  RunButtonDisabled(const RunButtonDisabled&) = delete;
  RunButtonDisabled& operator=(const RunButtonDisabled&) = delete;

 private:
  AnalysisHost& host_;
};

// Only A to Z: the address is code page 936 bytes, and a trail byte in that range is lowered too.
std::string LowerAscii(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 0x20);
  }
  return text;
}

bool EndsWithSwf(std::string_view lowered) { return lowered.ends_with(".swf"); }

// The bytes between the first "p_" and the first ".swf", counted the way the original Windows
// program counted them: without "p_" the id runs from the second byte, and a count of zero or
// less is an empty id.
std::string CutAlbumId(const std::string& lowered) {
  const std::size_t pAt = lowered.find("p_");
  const std::size_t qAt = lowered.find(".swf");
  const auto p = static_cast<std::ptrdiff_t>(pAt == std::string::npos ? 0 : pAt + 1);
  const auto q = static_cast<std::ptrdiff_t>(qAt == std::string::npos ? 0 : qAt + 1);
  const std::ptrdiff_t count = q - p - 2;
  if (count <= 0) return {};
  return lowered.substr(static_cast<std::size_t>(p + 1), static_cast<std::size_t>(count));
}

}  // namespace

void AnalysisRun(AnalysisHost& host, ResponseScanner& scanner, const RequestSettings& settings) {
  const std::string address = host.AddressText();
  if (address.empty()) {
    host.ShowNotice(std::string(kEmptyAddressNotice));
    return;
  }
  const std::string lowered = LowerAscii(address);
  if (!EndsWithSwf(lowered)) {
    host.ShowNotice(std::string(kBadAddressNotice));
    return;
  }

  // The request's client is released when FetchPlayData returns or throws, before the button is
  // enabled again.
  const RunButtonDisabled runButton(host);
  host.ClearResults();
  const std::string AlbumId = CutAlbumId(lowered);

  scanner.ResponseText.Assign(FetchPlayData(settings, PlayDataAddress(settings, AlbumId)));

  host.AddResultLine(kSongSectionTitle);
  if (scanner.Present(kSongMarkers.presenceKey)) {
    const std::string song = scanner.ExtractValue(kSongMarkers.start, kSongMarkers.end);
    host.PlayMedia(song);
    host.AddResultLine(song);
  }

  StringList& pictures = *scanner.PictureList;
  // While the picture key is present, take a picture (views into the reply, not copies). Ends:
  // every value taken removes at least nine bytes or empties the text.
  scanner.ExtractEveryValue(kPictureMarkers, pictures);

  // The empty line, the title and every picture, each with its line break.
  std::size_t bytes = 2 + kPictureSectionTitle.size() + 2;
  for (const std::string_view picture : pictures) bytes += picture.size() + 2;
  host.ExpectResults(bytes);
  host.AddResultLine("");
  host.AddResultLine(kPictureSectionTitle);
  for (const std::string_view picture : pictures) host.AddResultLine(picture);
}

}  // namespace zorvane
