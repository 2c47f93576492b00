/*
 * Builds the site's media once and answers HTTP requests from it. httplib runs handlers on several
 * threads; they share the album table and the media store without locks because neither changes
 * after start-up, while StopSignal guards its flag with a mutex. The handlers keep references to
 * the media, the origin and the stop signal, so these must outlive the serving. Raising the signal
 * before stopping the server releases a handler that is still holding back a reply.
 */
#include "Site.h"

#include <httplib.h>

#include <chrono>
#include <cstdio>
#include <future>
#include <utility>
#include <vector>

#include "Albums.h"
#include "Pictures.h"
#include "Song.h"

namespace zorvane::site {

MediaStore MakeMedia() {
  // Painting and PNG-encoding the pictures one after another takes about a second; each picture
  // is its own QImage, so they are made side by side.
  std::vector<std::pair<std::string, std::future<std::string>>> pictures;
  for (const Album& album : Albums()) {
    for (int i = 1; i <= album.pictures; ++i) {
      // The album is captured by reference, which is sound because the table is static, but the
      // number by value because the loop changes it. The async policy forces a thread for each
      // picture instead of leaving the work until get().
      pictures.emplace_back(PicturePath(album, i), std::async(std::launch::async, [&album, i] {
                              return MakePicturePng(album.id, album.title, i, album.pictures);
                            }));
    }
  }
  MediaStore media;
  // Synthesised on this thread while the pictures are being painted on others.
  const std::string song = MakeSongWav();
  for (const Album& album : Albums()) {
    if (HasSong(album)) media[SongPath(album)] = {song, "audio/wav"};
  }
  // get() waits for the picture and rethrows here whatever its painting threw.
  for (auto& [path, png] : pictures) media[path] = {png.get(), "image/png"};
  return media;
}

void StopSignal::Raise() {
  {
    // The flag changes under the mutex so that a waiter cannot test it, miss the change and then
    // sleep through the notification. The lock is released before notifying so that a woken thread
    // does not have to wait for it.
    std::lock_guard lock(mutex_);
    raised_ = true;
  }
  changed_.notify_all();
}

bool StopSignal::WaitFor(int ms) {
  std::unique_lock lock(mutex_);
  // The flag is tested before sleeping, so a wait begun after Raise returns true at once. Spurious
  // wake-ups go back to waiting, and a timeout returns false unless the flag was set by then.
  return changed_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return raised_; });
}

namespace {

std::string HtmlEscape(const std::string& text) {
  std::string out;
  // Going byte by byte leaves UTF-8 text whole, since the bytes of a multi-byte character are
  // never equal to these ASCII characters.
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string AlbumAddress(const std::string& origin, const Album& album) {
  return origin + "/album/p_" + album.id + ".swf";
}

std::string IndexPage(const std::string& origin) {
  std::string page =
      "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Zorvane stand-in site</title>"
      "</head><body>\n<h1>Zorvane stand-in site</h1>\n<p>Paste one of these album addresses into "
      "Zorvane.</p>\n<ul>\n";
  for (const Album& album : Albums()) {
    const std::string address = AlbumAddress(origin, album);
    page += "<li><a href=\"" + HtmlEscape(address) + "\">" + HtmlEscape(address) + "</a> &mdash; " +
            HtmlEscape(album.title.toStdString()) + ": " + HtmlEscape(album.description) +
            "</li>\n";
  }
  return page + "</ul>\n</body></html>\n";
}

std::string AlbumPage(const std::string& origin, const std::string& target) {
  return "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Album movie</title></head>"
         "<body>\n<p>This stands in for an album movie. Paste its address into Zorvane:</p>\n"
         "<pre>" +
         HtmlEscape(origin + target) +
         "</pre>\n<p><a href=\"/\">All albums</a></p>\n</body></html>\n";
}

void PlayData(const httplib::Request& request, httplib::Response& response,
              const std::string& origin, StopSignal& stop) {
  // A missing "a" reads as an empty string and so fails the same test as a wrong one.
  if (request.get_param_value("a") != "play" || !request.has_param("id")) {
    response.status = 400;
    response.set_content("unknown action\n", "text/plain");
    return;
  }
  const Album* album = FindAlbum(request.get_param_value("id"));
  if (album == nullptr || album->kind == AlbumKind::Gone) {
    response.status = 404;
    response.set_content("no such album\n", "text/plain");
    return;
  }
  // The delay occupies this request's server thread. For the slow album it lasts 3000 ms, unless a
  // stop cuts it short and the client gets 503 instead of data.
  if (album->delayMs > 0 && stop.WaitFor(album->delayMs)) {
    response.status = 503;
    return;
  }
  if (album->kind == AlbumKind::Redirect) {
    // The location has no host, so the client stays on the same origin and its second request
    // passes through PlayData again, now with the other album's id.
    response.set_redirect("/photo2video/_.php?a=play&id=" + album->redirectTo, 302);
    return;
  }
  // An album of the empty kind also ends here, with status 200 and no body. The charset has to
  // name the encoding that PlayDataReply produces.
  response.set_content(PlayDataReply(*album, origin), "text/xml; charset=GBK");
}

}  // namespace

void AddRoutes(httplib::Server& server, const MediaStore& media, const std::string& origin,
               StopSignal& stop) {
  server.Get("/photo2video/_.php",
             [&origin, &stop](const httplib::Request& request, httplib::Response& response) {
               PlayData(request, response, origin, stop);
             });
  server.Get("/", [&origin](const httplib::Request&, httplib::Response& response) {
    response.set_content(IndexPage(origin), "text/html; charset=utf-8");
  });
  server.Get("/album/.*", [&origin](const httplib::Request& request, httplib::Response& response) {
    response.set_content(AlbumPage(origin, request.path), "text/html; charset=utf-8");
  });
  // set_content on the whole file lets httplib answer Range requests (206) by itself; the player
  // needs them to seek.
  server.Get("/media/.*", [&media](const httplib::Request& request, httplib::Response& response) {
    // The path comes without the query and must equal a stored key exactly; the lookup is in
    // memory and touches no files.
    const auto found = media.find(request.path);
    if (found == media.end()) {
      response.status = 404;
      response.set_content("no such file\n", "text/plain");
      return;
    }
    // The store is const, so the response takes a copy and the stored bytes serve later requests.
    response.set_content(found->second.bytes, found->second.contentType);
  });
  server.set_logger([](const httplib::Request& request, const httplib::Response& response) {
    // Shared by the threads that log, so that a line and its flush stay together.
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    std::printf("%s %s %d\n", request.method.c_str(), request.target.c_str(), response.status);
    std::fflush(stdout);
  });
}

}  // namespace zorvane::site
