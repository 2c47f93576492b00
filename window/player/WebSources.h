#pragma once
// The player opens web addresses only. A song's address is checked before it reaches the
// pipeline (SongAddress), libsoup follows redirects within http and https only, and every
// GStreamer element that would read an address of another scheme (file, fd, udp, rtsp, data, ...)
// is taken out of this process's registry, so that nothing inside the pipeline (a demuxer naming
// another resource, a playlist) can make one either.

#include <QString>

namespace zorvane {

bool IsWebScheme(const QString& scheme);  // http or https, in any case

// Removes those elements from GStreamer's registry (of this process only; the registry's file
// stays as it is). Call it once GStreamer is initialised; later calls do nothing.
void RemoveNonWebSources();

}  // namespace zorvane
