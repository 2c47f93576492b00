// The stand-in site's pictures: generated PNG images, each visibly different from the others.
#pragma once

#include <QString>
#include <string>

namespace zorvane::site {

inline constexpr int kPictureWidth = 480;
inline constexpr int kPictureHeight = 360;

// Picture `index` (1-based) of `count` in an album: its own colours and shapes, with the album's
// id, title and the picture's number drawn on it. Needs a QGuiApplication (fonts).
std::string MakePicturePng(const std::string& albumId, const QString& title, int index, int count);

}  // namespace zorvane::site
