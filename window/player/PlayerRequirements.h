#pragma once
// What the player pane's engine (Playbin) needs from the machine before a player can be made: Qt's
// event loop on GLib's main context (the pipeline's bus is watched there), and the GStreamer
// elements that play the site's songs, each named with the Debian package that holds it.

#include <vector>

namespace zorvane {

// A GStreamer element the pane plays with, and the Debian package that installs it.
struct RequiredElement {
  const char* element;
  const char* package;
};

// Every element a song needs: the player (playbin), the HTTP source, the parsers and decoders of
// MP3 and WAV, the conversion in front of the sink, and the PulseAudio sink.
const std::vector<RequiredElement>& RequiredElements();

// Starts GStreamer if it is not yet and checks the event loop and the elements. Throws Failure
// whose text names what is missing and the packages to install. Call it on the user-interface
// thread once the QApplication exists.
void CheckPlayerRequirements();

// Loads the plug-ins of those elements and of what a song's pipeline makes besides (GStreamer
// loads a plug-in when its first element is made): done once the player exists, after the
// window's first paint, the first song does not wait for the dynamic linking.
void LoadPlayerElements();

// Loads GIO's default TLS database on a thread of its own and returns at once. The song's HTTP
// source asks for it when it makes its session, even for a plain http:// address, and loading
// it reads and parses the system's trust store (about 30 ms of CPU here): loaded after the
// window's first paint, off the user-interface thread, the first song finds it loaded (a song
// started before it is loaded waits for it, as it would have loaded it itself).
void LoadTlsDatabaseAside();

}  // namespace zorvane
