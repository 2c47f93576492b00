/*
 * Synthesises the song and packs it as a WAV file. Notes are added into one buffer of doubles, so
 * voices may overlap and be added in any order; the sum may exceed 1.0, which is why scaling and
 * rounding wait until the last note is in. The bars in kBars times kBarSeconds must match
 * kSongSeconds (4 x 2 = 8), or the end is cut off or stays silent.
 */
#include "Song.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace zorvane::site {
namespace {

constexpr double kBarSeconds = 2.0;
constexpr double kEighth = kBarSeconds / 8.0;

// Note 69 is A at 440 Hz and 12 semitones double the frequency, so 57 gives 220 Hz and 81 gives
// 880 Hz.
double MidiToHz(int note) { return 440.0 * std::pow(2.0, (note - 69) / 12.0); }

// The numbers are MIDI notes, turned into frequencies by MidiToHz.
struct Bar {
  std::array<int, 3> chord;   // pad, middle register
  int bass;                   // root, low register
  std::array<int, 8> melody;  // eighth notes
};

// C - G - Am - F, the melody outlining each chord and stepping to the next.
constexpr std::array<Bar, 4> kBars{{
    {{60, 64, 67}, 36, {76, 79, 84, 79, 76, 79, 81, 79}},
    {{59, 62, 67}, 43, {74, 79, 83, 79, 74, 79, 81, 83}},
    {{60, 64, 69}, 45, {72, 76, 81, 76, 72, 76, 79, 76}},
    {{60, 65, 69}, 41, {72, 77, 81, 77, 76, 74, 72, 72}},
}};

// One voice: a few harmonics with falling weights.
double Tone(double hz, double t, std::initializer_list<double> harmonics) {
  double sum = 0.0;
  int k = 1;
  for (double weight : harmonics) {
    // Harmonic k sounds at k times the base: at 110 Hz, weights 1.0 and 0.6 give 110 Hz at full
    // strength and 220 Hz at 0.6.
    sum += weight * std::sin(2.0 * std::numbers::pi * hz * k * t);
    ++k;
  }
  return sum;
}

void AddNote(std::vector<double>& out, double start, double length, double hz, double gain,
             double decay, std::initializer_list<double> harmonics) {
  const auto first = static_cast<std::size_t>(start * kSongSampleRate);
  const auto count = static_cast<std::size_t>(length * kSongSampleRate);
  constexpr double kAttack = 0.01;
  constexpr double kRelease = 0.04;
  // The second test cuts a note that would run past the end of the buffer.
  for (std::size_t i = 0; i < count && first + i < out.size(); ++i) {
    const double t = static_cast<double>(i) / kSongSampleRate;
    double envelope = std::exp(-decay * t);
    // Rises from zero over the first 10 ms (441 samples) and, in the next step, falls back over
    // the last 40 ms; a sudden start or end would be heard as a click.
    envelope *= std::min(1.0, t / kAttack);
    envelope *= std::min(1.0, (length - t) / kRelease);
    out[first + i] += gain * envelope * Tone(hz, t, harmonics);
  }
}

void PutLe(std::string& s, std::uint32_t value, int bytes) {
  // Shifting gives the low byte first on any host: 44100 is 0xAC44 and goes out in four bytes as
  // 44 AC 00 00.
  for (int i = 0; i < bytes; ++i) s.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

}  // namespace

std::string MakeSongWav() {
  std::vector<double> mix(static_cast<std::size_t>(kSongSeconds * kSongSampleRate), 0.0);
  for (std::size_t b = 0; b < kBars.size(); ++b) {
    const double barStart = static_cast<double>(b) * kBarSeconds;
    for (int note : kBars[b].chord) {
      AddNote(mix, barStart, kBarSeconds, MidiToHz(note), 0.10, 0.4, {1.0, 0.4, 0.2});
    }
    // Four bass notes of half a second each; their faster decay (3.0 against the pad's 0.4) makes
    // them a pulse under the held chord.
    for (int beat = 0; beat < 4; ++beat) {
      AddNote(mix, barStart + beat * 2 * kEighth, 2 * kEighth, MidiToHz(kBars[b].bass), 0.25, 3.0,
              {1.0, 0.6, 0.3, 0.15});
    }
    for (std::size_t i = 0; i < kBars[b].melody.size(); ++i) {
      // The closing note is louder and dies away faster than the others.
      const bool lastNote = b + 1 == kBars.size() && i + 1 == kBars[b].melody.size();
      AddNote(mix, barStart + static_cast<double>(i) * kEighth, kEighth,
              MidiToHz(kBars[b].melody[i]), lastNote ? 0.30 : 0.22, lastNote ? 6.0 : 5.0,
              {1.0, 0.5, 0.33, 0.25, 0.2});
    }
  }

  // Peak at about -3 dBFS.
  double peak = 0.0;
  for (double v : mix) peak = std::max(peak, std::abs(v));
  // A peak of 2.0 gives a scale of 0.35. A silent mix stays silent instead of dividing by zero.
  const double scale = peak > 0.0 ? 0.7 / peak : 0.0;

  // Two bytes a sample: 352800 samples make 705600 bytes.
  const auto dataBytes = static_cast<std::uint32_t>(mix.size() * 2);
  std::string wav;
  wav.reserve(44 + dataBytes);
  wav += "RIFF";
  // The RIFF size leaves out its own first 8 bytes, hence 36 and not the header's full 44.
  PutLe(wav, 36 + dataBytes, 4);
  wav += "WAVEfmt ";
  PutLe(wav, 16, 4);  // fmt chunk size
  PutLe(wav, 1, 2);   // PCM
  PutLe(wav, 1, 2);   // mono
  PutLe(wav, kSongSampleRate, 4);
  PutLe(wav, kSongSampleRate * 2, 4);  // bytes per second
  PutLe(wav, 2, 2);                    // block align
  PutLe(wav, 16, 2);                   // bits per sample
  wav += "data";
  PutLe(wav, dataBytes, 4);
  for (double v : mix) {
    const auto sample =
        static_cast<std::int16_t>(std::lround(std::clamp(v * scale, -1.0, 1.0) * 32767));
    // Goes through the unsigned type to keep the two's complement bits: -2 becomes 0xFFFE, written
    // as FE FF.
    PutLe(wav, static_cast<std::uint16_t>(sample), 2);
  }
  return wav;
}

}  // namespace zorvane::site
