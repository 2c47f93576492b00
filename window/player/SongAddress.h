#pragma once
// The song address as the player is given it: the text parsed as a URL as it stands.

#include <QString>
#include <QUrl>
#include <string_view>

namespace zorvane {

struct SongAddress {
  QUrl url;         // empty when the text is no address the player can be given
  QString problem;  // then why, for the pane's status text
};

// address is 8-bit text (code page 936); bytes invalid there become U+FFFD. The text is parsed as
// it stands, with Qt's tolerant URL parsing (a space becomes %20, as a browser sends it). Nothing
// is guessed: a text without a scheme ("song.mp3", "/x.mp3", "127.0.0.1:80/x.mp3") is no
// address, where QUrl::fromUserInput would make it a host or a local file, and the media
// framework would open a relative one as a file of the current folder. Only web addresses are
// songs: a text of another scheme (file, udp, fd, rtsp, data, ...) is no address here either,
// nor is a web address without a host.
SongAddress ParseSongAddress(std::string_view address);

}  // namespace zorvane
