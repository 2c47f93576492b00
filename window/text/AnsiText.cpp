#include "AnsiText.h"

#include <QByteArrayView>
#include <QStringDecoder>
#include <QStringEncoder>

#include "Failure.h"

namespace zorvane {

namespace {

// ICU's GBK is Windows' code page 936: the euro sign at 0x80, the user-defined area mapped to
// private use.
constexpr char kCodePage936[] = "GBK";

}  // namespace

QString FromAnsi(std::string_view text) {
  QStringDecoder decoder(kCodePage936);
  QString decoded =
      decoder.decode(QByteArrayView(text.data(), static_cast<qsizetype>(text.size())));
  // The decoder keeps a lead byte at the very end for a second byte that never comes and would
  // drop it; a blank makes it give the byte up as U+FFFD, and the blank goes again.
  decoded += decoder.decode(QByteArrayView(" ", 1));
  decoded.chop(1);
  return decoded;
}

std::string ToAnsi(const QString& text) {
  QStringEncoder encoder(kCodePage936);
  const QByteArray bytes = encoder.encode(text);
  return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

void RequireAnsiCodec() {
  if (!QStringDecoder(kCodePage936).isValid() || !QStringEncoder(kCodePage936).isValid()) {
    throw Failure("No codec for code page 936 (GBK): Qt was built without ICU");
  }
}

}  // namespace zorvane
