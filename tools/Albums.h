// The stand-in site's albums: one that works as a real album does, and one for every other road a
// play-data request can take (no song, pictures before the song, empty reply, redirect, 404, slow).
#pragma once

#include <QString>
#include <string>
#include <vector>

namespace zorvane::site {

enum class AlbumKind {
  Normal,         // song entry, then picture entries
  NoSong,         // picture entries only
  PicturesFirst,  // every picture entry before the song entry
  EmptyReply,     // 200 with an empty body
  Redirect,       // 302 to another album's play data
  Gone,           // 404 Not Found
};

struct Album {
  std::string id;  // lower case: the product lower-cases the address before cutting the id
  AlbumKind kind;
  QString title;           // Chinese; goes out in GBK
  int pictures = 0;        // number of generated pictures
  std::string redirectTo;  // Redirect only
  int delayMs = 0;         // the reply is held back this long
  std::string description;
};

const std::vector<Album>& Albums();
const Album* FindAlbum(const std::string& id);

bool HasSong(const Album& album);

// Where the album's media lives on the site, relative to its root ("/media/demo/song.wav").
std::string SongPath(const Album& album);
std::string PicturePath(const Album& album, int index);  // index from 1

// The play-data reply of an album of a replying kind, in GBK: an XML-like document whose song
// entry ends in `" >` and whose picture entries end in `" />`, one entry a line (CR LF).
// `origin` is the scheme, host and port the media addresses start with.
std::string PlayDataReply(const Album& album, const std::string& origin);

}  // namespace zorvane::site
