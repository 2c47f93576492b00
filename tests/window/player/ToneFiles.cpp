/*
 * Builds test tones in memory: sine steps are synthesised into a complete WAV file held in a
 * string, which can then be passed through the lame program to get the same tones as MP3. Nothing
 * is kept between calls, and the files lame needs live in a temporary folder that goes when the
 * call returns.
 */
#include "ToneFiles.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace zorvane::test {
namespace {

constexpr int kRate = 44100;
constexpr int kChannels = 2;

// Low byte first, as WAV requires, whatever the machine's own order: 0x1234 is written as 34 12.
void Put16(std::string& out, uint16_t value) {
  out.push_back(char(value & 0xFF));
  out.push_back(char(value >> 8));
}

void Put32(std::string& out, uint32_t value) {
  Put16(out, uint16_t(value & 0xFFFF));
  Put16(out, uint16_t(value >> 16));
}

}  // namespace

std::string MakeWav(const std::vector<ToneStep>& steps, double amplitude) {
  std::string samples;
  double phase = 0;
  for (const ToneStep& step : steps) {
    const auto frames = int64_t(std::llround(step.seconds * kRate));
    const double increment = 2 * std::numbers::pi * step.frequency / kRate;
    for (int64_t i = 0; i < frames; ++i) {
      // Amplitude must stay within [-1, 1], or the value no longer fits 16 bits.
      const auto value = int16_t(std::lround(amplitude * 32767 * std::sin(phase)));
      for (int c = 0; c < kChannels; ++c) Put16(samples, uint16_t(value));
      // The phase carries over from step to step, so a change of frequency makes no jump in the
      // waveform; the wrap keeps it small in long files.
      phase = std::fmod(phase + increment, 2 * std::numbers::pi);
    }
  }
  std::string wav = "RIFF";
  // The size leaves out the first 8 bytes: 36 covers "WAVE" (4), the format chunk (24) and the
  // data chunk's header (8). One second of sound has 176400 sample bytes, giving 176436.
  Put32(wav, uint32_t(36 + samples.size()));
  wav += "WAVEfmt ";
  Put32(wav, 16);
  Put16(wav, 1);  // PCM
  Put16(wav, kChannels);
  Put32(wav, kRate);
  Put32(wav, kRate * kChannels * 2);
  Put16(wav, kChannels * 2);
  Put16(wav, 16);
  wav += "data";
  Put32(wav, uint32_t(samples.size()));
  return wav + samples;
}

std::string EncodeMp3(const std::string& wav, QString& error) {
  QTemporaryDir folder;
  if (!folder.isValid()) {
    error = QStringLiteral("no temporary folder");
    return {};
  }
  const QString in = folder.filePath(QStringLiteral("in.wav"));
  const QString out = folder.filePath(QStringLiteral("out.mp3"));
  QFile inFile(in);
  if (!inFile.open(QIODevice::WriteOnly) ||
      inFile.write(wav.data(), qint64(wav.size())) != qint64(wav.size())) {
    error = QStringLiteral("cannot write ") + in;
    return {};
  }
  // Closing flushes the buffered bytes, so lame reads the complete file.
  inFile.close();
  QProcess lame;
  lame.start(QStringLiteral("lame"),
             {QStringLiteral("--quiet"), QStringLiteral("-b"), QStringLiteral("192"), in, out});
  if (!lame.waitForFinished(30000) || lame.exitStatus() != QProcess::NormalExit ||
      lame.exitCode() != 0) {
    error = QStringLiteral("lame failed: ") + lame.errorString() + QLatin1Char(' ') +
            QString::fromLocal8Bit(lame.readAllStandardError());
    return {};
  }
  QFile outFile(out);
  if (!outFile.open(QIODevice::ReadOnly)) {
    error = QStringLiteral("lame wrote nothing");
    return {};
  }
  return outFile.readAll().toStdString();
}

}  // namespace zorvane::test
