/*
 * Holds the fixed table of albums and turns one of them into its GBK play-data reply. The media
 * paths built here are used twice, as addresses in the reply and as keys of the store that
 * MakeMedia fills, so a change to their spelling has to stay in these functions for the two to
 * match. Text is kept as QString until the reply is joined, where it becomes GBK bytes next to
 * plain ASCII markup.
 */
#include "Albums.h"

#include <QStringEncoder>
#include <cstdio>
#include <stdexcept>

namespace zorvane::site {

const std::vector<Album>& Albums() {
  // Built on the first call and constant from then on, so references and pointers to its elements
  // stay valid while requests are served.
  static const std::vector<Album> albums{
      {"demo", AlbumKind::Normal, QStringLiteral("夏夜的旋律"), 10, "", 0,
       "a song and 10 pictures: the album to try first"},
      {"nosong", AlbumKind::NoSong, QStringLiteral("无声的相册"), 4, "", 0,
       "4 pictures and no song"},
      {"late", AlbumKind::PicturesFirst, QStringLiteral("迟到的歌"), 3, "", 0,
       "3 pictures listed before the song: only the song is found"},
      {"empty", AlbumKind::EmptyReply, QStringLiteral("空白"), 0, "", 0, "an empty reply"},
      {"moved", AlbumKind::Redirect, QStringLiteral("搬家了"), 0, "demo", 0,
       "redirects (302) to the demo album"},
      {"gone", AlbumKind::Gone, QStringLiteral("不见了"), 0, "", 0, "answers 404 Not Found"},
      {"slow", AlbumKind::Normal, QStringLiteral("慢慢来"), 2, "", 3000,
       "a song and 2 pictures, after 3 seconds"},
  };
  return albums;
}

const Album* FindAlbum(const std::string& id) {
  for (const Album& album : Albums()) {
    // Points into the static table, so the caller does not own it.
    if (album.id == id) return &album;
  }
  return nullptr;
}

bool HasSong(const Album& album) {
  return album.kind == AlbumKind::Normal || album.kind == AlbumKind::PicturesFirst;
}

std::string SongPath(const Album& album) { return "/media/" + album.id + "/song.wav"; }

std::string PicturePath(const Album& album, int index) {
  char name[16];
  // Pads to two digits, so 3 gives "03.png" and 10 gives "10.png".
  std::snprintf(name, sizeof name, "%02d.png", index);
  return "/media/" + album.id + "/" + name;
}

namespace {

std::string ToGbk(const QString& text) {
  QStringEncoder gbk("GBK");
  if (!gbk.isValid()) throw std::runtime_error("no GBK encoder in this Qt build");
  // The encoder returns a lazy object; converting it to QByteArray is what runs the encoding.
  const QByteArray bytes = gbk.encode(text);
  return bytes.toStdString();
}

}  // namespace

std::string PlayDataReply(const Album& album, const std::string& origin) {
  if (album.kind == AlbumKind::EmptyReply) return {};
  const std::string crlf = "\r\n";
  const std::string title = ToGbk(album.title);

  // The song entry ends in `" >` and the picture entries in `" />`; what follows each end marker
  // (CR LF and the next element's "<") keeps the entries two or more bytes apart.
  std::string song = "<music title=\"" + title + "\" song=\"" + origin + SongPath(album) + "\" >" +
                     "</music>" + crlf;
  std::string pictures;
  for (int i = 1; i <= album.pictures; ++i) {
    pictures += "<photo index=\"" + std::to_string(i) + "\" caption=\"" +
                ToGbk(QStringLiteral("第%1张").arg(i)) + "\" path=\"" + origin +
                PicturePath(album, i) + "\" />" + crlf;
  }

  std::string reply = "<?xml version=\"1.0\" encoding=\"GBK\"?>" + crlf;
  reply += "<album id=\"" + album.id + "\" title=\"" + title + "\" count=\"" +
           std::to_string(album.pictures) + "\">" + crlf;
  // The empty kind has already returned above. Redirect and Gone would get an album element
  // without entries, but PlayData answers those two before it comes here.
  switch (album.kind) {
    case AlbumKind::Normal:
      reply += song + pictures;
      break;
    case AlbumKind::NoSong:
      reply += pictures;
      break;
    case AlbumKind::PicturesFirst:
      reply += pictures + song;
      break;
    default:
      break;
  }
  reply += "</album>" + crlf;
  return reply;
}

}  // namespace zorvane::site
