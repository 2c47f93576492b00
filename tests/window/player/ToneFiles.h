#pragma once

#include <QString>
#include <string>
#include <vector>

namespace zorvane::test {

struct ToneStep {
  double frequency;  // Hz
  double seconds;
};

// A 16-bit 44.1 kHz stereo WAV file of sine steps played one after the other with continuous
// phase; amplitude 0.5 is -6 dBFS.
std::string MakeWav(const std::vector<ToneStep>& steps, double amplitude = 0.5);

// The WAV file encoded to MP3 by lame; empty on failure, with the reason in error.
std::string EncodeMp3(const std::string& wav, QString& error);

}  // namespace zorvane::test
