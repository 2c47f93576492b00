#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zorvane::bench {

// The bytes of a picture entry whose address is not padded, its line break included: the density
// of the replies the run benchmarks use (an address of a few dozen bytes, as a site's are).
inline constexpr std::size_t kPlainPictureEntry = 52;

// A play-data reply of about `bytes` bytes: a song entry, then `pictures` picture entries, one a
// line, each padded so that the whole reply comes out at the asked size (never shorter than
// kPlainPictureEntry a picture).
std::string MakeAlbumReply(std::size_t bytes, std::size_t pictures,
                           std::string_view songAddress = "http://127.0.0.1:9/media/song.mp3");

// The same reply, but every picture entry has a space between the equals sign and its
// double-quote character, so the picture start marker never occurs while the end marker does.
std::string MakeMalformedAlbumReply(std::size_t bytes, std::size_t pictures);

// Picture i's address as these replies write it, padded with path letters to `length` bytes.
std::string PictureAddress(std::size_t i, std::size_t length);

}  // namespace zorvane::bench
