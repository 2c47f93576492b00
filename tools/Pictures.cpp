/*
 * Paints one picture in memory with Qt and returns it as PNG bytes. The album id and the number
 * give a hue, which the sky and the shapes share; the caption goes on last because each layer
 * covers the one before. A call owns its image, painter and random generator, which lets MakeMedia
 * run many calls at once on different threads.
 */
#include "Pictures.h"

#include <QBuffer>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRandomGenerator>
#include <functional>

namespace zorvane::site {

namespace {

// Hues spread over the circle so neighbouring pictures never look alike; the album shifts them.
int AlbumShift(const std::string& albumId) {
  // The remainder is taken while the hash is still unsigned, so the result lies in 0 to 359;
  // casting first could make it negative.
  return static_cast<int>(std::hash<std::string>{}(albumId) % 360);
}

void PaintSky(QPainter& painter, const QRect& area, int hue) {
  QLinearGradient sky(0, 0, kPictureWidth, kPictureHeight);
  sky.setColorAt(0, QColor::fromHsv(hue, 170, 250));
  // Hues must stay below 360, so the sum wraps: 330 ends the gradient at 30.
  sky.setColorAt(1, QColor::fromHsv((hue + 60) % 360, 220, 120));
  painter.fillRect(area, sky);
}

// Shapes from a generator seeded by album and number: the same picture every start.
void PaintShapes(QPainter& painter, int albumShift, int hue, int index) {
  // The factor 100 keeps the seeds of different shifts apart for numbers below 100: shift 12,
  // picture 3 gives 1203.
  QRandomGenerator random(static_cast<quint32>(albumShift * 100 + index));
  const int shapes = 5 + index % 4;
  painter.setPen(Qt::NoPen);
  for (int i = 0; i < shapes; ++i) {
    painter.setBrush(QColor::fromHsv((hue + 120 + i * 37) % 360, 200, 230, 150));
    // The three draws are separate statements because their order decides the picture; as
    // arguments of one call their order would be unspecified.
    const int x = random.bounded(kPictureWidth);
    const int y = random.bounded(kPictureHeight);
    const int r = 20 + random.bounded(70);
    // Starting at the picture's number and stepping by one, five or more shapes always include all
    // three forms.
    switch ((index + i) % 3) {
      case 0:
        painter.drawEllipse(QPoint(x, y), r, r);
        break;
      case 1:
        painter.drawRect(x - r, y - r / 2, 2 * r, r);
        break;
      default: {
        QPainterPath triangle;
        triangle.moveTo(x, y - r);
        triangle.lineTo(x + r, y + r);
        triangle.lineTo(x - r, y + r);
        triangle.closeSubpath();
        painter.drawPath(triangle);
      }
    }
  }
}

// The album id and the picture's number on a translucent band, readable on any background.
void PaintCaption(QPainter& painter, const std::string& albumId, const QString& title, int index,
                  int count) {
  // The pen is still Qt::NoPen from PaintShapes, so the band has no outline. The white pen for the
  // text must therefore be set after it.
  painter.setBrush(QColor(0, 0, 0, 120));
  painter.drawRect(0, kPictureHeight / 2 - 80, kPictureWidth, 160);
  painter.setPen(Qt::white);
  QFont big;
  big.setPixelSize(64);
  big.setBold(true);
  painter.setFont(big);
  painter.drawText(QRect(0, kPictureHeight / 2 - 80, kPictureWidth, 80), Qt::AlignCenter,
                   QString::fromStdString(albumId));
  QFont small;
  small.setPixelSize(28);
  painter.setFont(small);
  painter.drawText(QRect(0, kPictureHeight / 2, kPictureWidth, 80), Qt::AlignCenter,
                   QStringLiteral("%1  %2 / %3").arg(title).arg(index).arg(count));
}

}  // namespace

std::string MakePicturePng(const std::string& albumId, const QString& title, int index, int count) {
  QImage image(kPictureWidth, kPictureHeight, QImage::Format_RGB32);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  const int albumShift = AlbumShift(albumId);
  // Spaces the hues evenly: with 10 pictures the step is 36, and picture 10 adds 360, which wraps
  // back to the shift itself. The max keeps a count of 0 from dividing by zero.
  const int hue = (albumShift + index * 360 / std::max(count, 1)) % 360;
  PaintSky(painter, image.rect(), hue);
  PaintShapes(painter, albumShift, hue, index);
  PaintCaption(painter, albumId, title, index, count);
  // Painting has to be finished before the image is read for encoding.
  painter.end();

  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return png.toStdString();
}

}  // namespace zorvane::site
