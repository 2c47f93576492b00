#pragma once

#include <QByteArray>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QTest>
#include <vector>

namespace zorvane::test {

inline constexpr int kRate = 44100;

// Empty when the headless desktop's PulseAudio null sink "test_sink" is the default sink;
// otherwise why sound cannot be measured here.
QString SoundUnavailableReason();

// In a test function: skips it where sound cannot be measured here.
#define SKIP_UNLESS_SOUND()                                        \
  do {                                                             \
    const QString why = ::zorvane::test::SoundUnavailableReason(); \
    if (!why.isEmpty()) QSKIP(qPrintable(why));                    \
  } while (false)

// In a test function: skips it where sound cannot be measured, else starts recording.
#define REQUIRE_SOUND(recording)                                   \
  do {                                                             \
    SKIP_UNLESS_SOUND();                                           \
    QVERIFY2((recording).Start(), "parec delivered no recording"); \
  } while (false)

// One continuous recording of test_sink.monitor (s16le, 44.1 kHz, stereo) made by parec with
// 20 ms latency. Moments are marked by the number of frames recorded so far; the recording is cut
// by those offsets afterwards.
class SinkRecording : public QObject {
  Q_OBJECT

 public:
  SinkRecording();
  ~SinkRecording() override;

  // Starts parec and waits for its first bytes (the idle null sink delivers in blocks).
  bool Start(int timeoutMs = 10000);
  qint64 Frames() const { return raw_.size() / 4; }
  // Spins the event loop until at least frames are recorded.
  bool WaitForFrames(qint64 frames, int timeoutMs);
  bool WaitForMore(double seconds) {
    return WaitForFrames(Frames() + qint64(seconds * kRate), int(seconds * 1000) + 5000);
  }
  // The recording so far as a mono mix in [-1, 1].
  std::vector<float> Mono() const;

 private:
  QProcess parec_;
  QByteArray raw_;
};

// Analysis of a mono signal between two frame offsets [from, to).
namespace sound {

inline qint64 Frames(double seconds) { return qint64(seconds * kRate); }
double Rms(const std::vector<float>& x, qint64 from, qint64 to);
double Peak(const std::vector<float>& x, qint64 from, qint64 to);
// Share of the segment's energy within frequency +- halfWidth (DFT bins, rectangular window).
double BandFraction(const std::vector<float>& x, qint64 from, qint64 to, double frequency,
                    double halfWidth = 20);
// Frequency from the interpolated upward zero crossings.
double Frequency(const std::vector<float>& x, qint64 from, qint64 to);

// Sounding means a 10 ms window whose RMS is above kSilence.
inline constexpr double kSilence = 0.005;
inline constexpr qint64 kWindow = kRate / 100;
// First frame of the first sounding window at or after from, or -1.
qint64 FirstSound(const std::vector<float>& x, qint64 from, qint64 to);
// End frame of the last sounding window before to, or -1.
qint64 LastSound(const std::vector<float>& x, qint64 from, qint64 to);
// Total length of the sounding windows in [from, to), in seconds.
double SoundingSeconds(const std::vector<float>& x, qint64 from, qint64 to);

}  // namespace sound
}  // namespace zorvane::test
