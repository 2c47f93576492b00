#include "SongAddress.h"

#include "AnsiText.h"
#include "WebSources.h"

namespace zorvane {

SongAddress ParseSongAddress(std::string_view address) {
  const QString text = FromAnsi(address);
  if (text.isEmpty()) return {QUrl(), QStringLiteral("地址为空")};
  const QUrl url(text, QUrl::TolerantMode);
  if (!url.isValid()) {
    // QUrl's reason, without the "; source was ..." that repeats the address.
    const QString reason = url.errorString().section(QLatin1Char(';'), 0, 0).trimmed();
    return {QUrl(), reason.isEmpty() ? QStringLiteral("不是有效的网址") : reason};
  }
  if (url.isRelative()) return {QUrl(), QStringLiteral("不是完整的网址")};
  if (!IsWebScheme(url.scheme())) {
    return {QUrl(), QStringLiteral("只播放 http 和 https 网址，不播放 %1: 地址").arg(url.scheme())};
  }
  if (url.host().isEmpty()) return {QUrl(), QStringLiteral("网址里没有主机")};
  return {url, QString()};
}

}  // namespace zorvane
