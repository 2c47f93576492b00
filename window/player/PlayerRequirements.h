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

// Loads on a thread of its own, and returns at once, what the song's HTTP source takes from GIO
// when it makes its session, even for a plain http:// address: the default TLS database, whose
// loading reads and parses the system's trust store (about 30 ms of CPU here), and the default
// proxy resolver, whose choice loads GIO's proxy modules and reads the desktop's proxy settings
// (the first song's request waited about 8 ms for it here). Loaded after the window's first
// paint, off the user-interface thread, the first song finds them ready (a song started before
// waits for them, as it would have loaded them itself). Neither contacts the network: the proxy
// resolver is made, not asked about any address.
void LoadWebSessionDefaultsAside();

}  // namespace zorvane
