#include "WindowFont.h"

#include <QFontMetrics>
#include <QGlyphRun>
#include <QRawFont>
#include <QString>
#include <QStringList>
#include <QTextLayout>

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

int SongCellHeight(const QFont& windowFont) {
  // The face that draws the window's Chinese, as its labels' text finds it: measuring a font of
  // 宋体 alone would look the same face up a second time, with a fallback list of its own.
  QTextLayout layout(SongFaceName(), windowFont);
  layout.beginLayout();
  layout.createLine();
  layout.endLayout();
  const QList<QGlyphRun> runs = layout.glyphRuns();
  if (runs.isEmpty()) return QFontMetrics(SongFace(windowFont)).height();  // no face at all
  // As QFontMetrics rounds a face's ascent and descent.
  const QRawFont face = runs.front().rawFont();
  return qRound(face.ascent()) + qRound(face.descent());
}

}  // namespace zorvane
