#pragma once
// The window's font: the Song-style face that the layout was made for, with the Latin letters,
// digits and punctuation of a serif face that keeps l, 1, I and 0, O apart.

#include <QFont>

namespace zorvane {

// "宋体" at pixelSize, whose Latin characters come from DejaVu Serif. This platform has no
// 宋体: AR PL UMing CN (else Noto Serif CJK SC) stands in for it and draws the Chinese text, but
// its own Latin draws l like 1 and I, and 0 like O, at 12, 15 and 18 pixels alike.
QFont WindowFont(int pixelSize);

// font with 宋体 alone, no Latin face: what the layout's scaling rule measures, since the stored
// layout was made for 宋体's character cell.
QFont SongFace(QFont font);

}  // namespace zorvane
