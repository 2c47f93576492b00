// The stand-in site's song: a short piece synthesised at start-up, served as a WAV file.
#pragma once

#include <string>

namespace zorvane::site {

// Sample format of the song: mono, 16-bit signed little-endian PCM.
inline constexpr int kSongSampleRate = 44100;

// Length of the piece in seconds: four bars of two seconds each.
inline constexpr double kSongSeconds = 8.0;

// A complete RIFF/WAVE file holding the piece: a melody in eighth notes over a bass line and a
// chord pad (C, G, A minor, F), every voice rich in overtones so it cannot pass for a test tone.
std::string MakeSongWav();

}  // namespace zorvane::site
