#pragma once
// The window's font: the Song-style face that the layout was made for, with the Latin letters,
// digits and punctuation of a serif face that keeps l, 1, I and 0, O apart.

#include <QFont>

namespace zorvane {

// "宋体" at pixelSize, whose Latin characters come from Liberation Serif. This platform has no
// 宋体: AR PL UMing CN (else Noto Serif CJK SC) stands in for it and draws the Chinese text, but
// its own Latin draws l like 1 and I, and 0 like O, at 12, 15 and 18 pixels alike. Of the serif
// faces that keep them apart, Liberation Serif comes closest to UMing's Latin in size: its
// x-height within a pixel of UMing's, its ascent the same at 12 and 15 pixels, its line 2, 1 and
// 0 pixels taller at 12, 15 and 18 pixels (DejaVu Serif's x-height is 2 pixels more, its lines 2,
// 3 and 1 taller, and it is 8 % wider).
QFont WindowFont(int pixelSize);

// font with 宋体 alone, no Latin face, and no other face merged in for what it lacks: what the
// layout's scaling rule measures, since the stored layout was made for 宋体's character cell
// (merging would only add a fallback list for the face, which its cell does not need).
QFont SongFace(QFont font);

// The height of 宋体's cell in windowFont (a WindowFont): QFontMetrics(SongFace(windowFont))
// .height(), taken from the face that draws the window font's Chinese, which the window loads
// anyway.
int SongCellHeight(const QFont& windowFont);

}  // namespace zorvane
