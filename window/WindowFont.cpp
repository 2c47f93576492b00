#include "WindowFont.h"

#include <QString>
#include <QStringList>

#include "AnsiText.h"
#include "WindowTexts.h"

namespace zorvane {

namespace {

// Comes first, so that it draws every character it has; it has no Chinese, so the Chinese text
// and the full-width marks (★, 〓, ！) fall through to the Song-style face.
const QLatin1String kLatinFace("Liberation Serif");

// 宋体, with the faces that stand in for it here (adding them again changes nothing).
QString SongFaceName() {
  const QString song = FromAnsi(kWindowFontName);
  QFont::insertSubstitutions(
      song, {QStringLiteral("AR PL UMing CN"), QStringLiteral("Noto Serif CJK SC")});
  return song;
}

}  // namespace

QFont WindowFont(int pixelSize) {
  QFont font;
  font.setFamilies({kLatinFace, SongFaceName()});
  font.setPixelSize(pixelSize);
  return font;
}

QFont SongFace(QFont font) {
  font.setFamilies({SongFaceName()});
  font.setStyleStrategy(QFont::StyleStrategy(font.styleStrategy() | QFont::NoFontMerging));
  return font;
}

}  // namespace zorvane
