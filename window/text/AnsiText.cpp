#include "AnsiText.h"

#include <QByteArrayView>
#include <QStringDecoder>
#include <QStringEncoder>

#include "Failure.h"

namespace zorvane {

namespace {
constexpr char kCodePage936[] = "GBK";
}

QString FromAnsi(std::string_view text) {
  QStringDecoder decoder(kCodePage936);
  return decoder.decode(QByteArrayView(text.data(), static_cast<qsizetype>(text.size())));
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
