#pragma once
// The player opens web addresses only. A song's address is checked before it reaches the
// pipeline (SongAddress), libsoup follows redirects within http and https only, and every
// GStreamer element that would read an address of another scheme (file, fd, udp, rtsp, data, ...)
// is taken out of this process's registry, so that nothing inside the pipeline (a demuxer naming
// another resource, a playlist) can make one either.

#include <QString>
#include <QUrl>

typedef struct _GstMessage GstMessage;

namespace zorvane {

bool IsWebScheme(const QString& scheme);  // http or https, in any case

// When message is the HTTP source's report of a redirect (its "http-headers" with a 3xx status)
// whose Location, taken relative to from, is no web address: why the song ends. libsoup does not
// follow such a redirect; this gives the reason in place of its "Found". The same for a redirect
// that libsoup stopped following, after twenty in a row: libsoup 2 reports its own status for
// that (the pipeline then fails with "Internal data stream error."), libsoup 3 the last redirect
// itself (then "Found"). Else empty.
QString RefusedRedirect(GstMessage* message, const QUrl& from);

// Removes those elements from GStreamer's registry (of this process only; the registry's file
// stays as it is), now and whenever a plug-in that is loaded later registers them again. Call it
// once GStreamer is initialised; later calls do nothing.
void RemoveNonWebSources();

}  // namespace zorvane
