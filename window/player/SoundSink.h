#pragma once
// The player's sound output: a PulseAudio sink with a short buffer, made for the pipeline, or,
// where no sound server answers, a sink that only keeps time.

#include "GstOwned.h"

namespace zorvane {

// The sink's buffer and the size of each write to the sound server, in microseconds.
inline constexpr gint64 kSinkBufferUs = 40'000;
inline constexpr gint64 kSinkLatencyUs = 10'000;

// A pulsesink named "soundSink" with those settings, at READY (connected to the sound server);
// empty when none answers. Set it to NULL before it goes.
GstOwned<GstElement> MakeSoundSink();
// Whether a pulsesink reaches the sound server: at NULL, asked now (left at READY, connected, when
// it does; at NULL when not); at READY, connected since it was made, taken as it is.
bool ReachesSoundServer(GstElement* sink);
// A sink named "silentSink" that takes the sound at its own pace and drops it: the song runs in
// real time, to its end, heard nowhere.
GstOwned<GstElement> MakeSilentSink();

}  // namespace zorvane
