/*
 * Turns the 8-bit address into a QUrl or a status text; the first check that fails supplies the
 * reason.
 */
#include "SongAddress.h"

#include "AnsiText.h"
#include "PlayerTexts.h"
#include "WebSources.h"

namespace zorvane {

SongAddress ParseSongAddress(std::string_view address) {
  const QString text = FromAnsi(address);
  if (text.isEmpty()) return {QUrl(), kAddressEmpty};
  const QUrl url(text, QUrl::TolerantMode);
  if (!url.isValid()) {
    // QUrl's reason, without the "; source was ..." that repeats the address.
    const QString reason = url.errorString().section(QLatin1Char(';'), 0, 0).trimmed();
    return {QUrl(), reason.isEmpty() ? kAddressInvalid : reason};
  }
  // A bare song.mp3 is a valid URL with an empty scheme, so it is caught before the scheme test
  // puts that scheme in its message.
  if (url.isRelative()) return {QUrl(), kAddressRelative};
  if (!IsWebScheme(url.scheme())) {
    return {QUrl(), kAddressNotWeb.arg(url.scheme())};
  }
  if (url.host().isEmpty()) return {QUrl(), kAddressNoHost};
  return {url, QString()};
}

}  // namespace zorvane
