// The stand-in site: its routes on an httplib server, and the media it serves from memory.
#pragma once

#include <condition_variable>
#include <map>
#include <mutex>
#include <string>

namespace httplib {
class Server;
}

namespace zorvane::site {

struct MediaFile {
  std::string bytes;
  std::string contentType;
};

// Every album's song and pictures, generated once at start-up, by site path.
using MediaStore = std::map<std::string, MediaFile>;
MediaStore MakeMedia();

// Lets a held-back reply end early when the site is asked to stop.
class StopSignal {
 public:
  void Raise();
  // Waits up to `ms`; true when the site is stopping.
  bool WaitFor(int ms);

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool raised_ = false;
};

// Registers the play-data endpoint, the album pages, the media and the request log on `server`.
// `origin` ("http://127.0.0.1:18080") starts every address the replies and pages carry.
void AddRoutes(httplib::Server& server, const MediaStore& media, const std::string& origin,
               StopSignal& stop);

}  // namespace zorvane::site
