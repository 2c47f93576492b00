/*
 * Captures what the default PulseAudio sink plays and measures it. A parec child process writes
 * raw samples to a pipe, the Qt event loop appends them to one growing buffer, and waiting for
 * frames spins that loop. Tests note frame counts as marks, convert the whole buffer to mono once
 * the sound has passed, and hand stretches between marks to the analysis functions, which work on
 * plain vectors and share no state.
 */
#include "SinkRecording.h"

#include <QTest>
#include <algorithm>
#include <cmath>
#include <numbers>

namespace zorvane::test {

QString SoundUnavailableReason() {
  QProcess pactl;
  pactl.start(QStringLiteral("pactl"), {QStringLiteral("get-default-sink")});
  // waitForFinished also returns false when pactl could not be started, so a missing program gives
  // the same reason as an unreachable server.
  if (!pactl.waitForFinished(5000) || pactl.exitStatus() != QProcess::NormalExit ||
      pactl.exitCode() != 0) {
    return QStringLiteral("no PulseAudio server reachable: run under scripts/with-desktop");
  }
  const QString sink = QString::fromUtf8(pactl.readAllStandardOutput()).trimmed();
  if (sink != QLatin1String("test_sink")) {
    return QStringLiteral(
               "default sink is \"%1\", not the null sink test_sink: run under "
               "scripts/with-desktop")
        .arg(sink);
  }
  return {};
}

SinkRecording::SinkRecording() {
  // The buffer grows only while events are handled; a test that blocks the thread sees a frame
  // count that stands still until the loop runs again.
  connect(&parec_, &QProcess::readyReadStandardOutput, this,
          [this] { raw_.append(parec_.readAllStandardOutput()); });
}

SinkRecording::~SinkRecording() {
  // Asks parec to end, waits up to 3 s, then kills it; the last wait collects the process before
  // the QProcess member is destroyed.
  if (parec_.state() != QProcess::NotRunning) {
    parec_.terminate();
    if (!parec_.waitForFinished(3000)) parec_.kill();
    parec_.waitForFinished(3000);
  }
}

bool SinkRecording::Start(int timeoutMs) {
  parec_.start(QStringLiteral("parec"),
               {QStringLiteral("--latency-msec=20"), QStringLiteral("-d"),
                QStringLiteral("test_sink.monitor"), QStringLiteral("--format=s16le"),
                QStringLiteral("--rate=44100"), QStringLiteral("--channels=2")});
  if (!parec_.waitForStarted(5000)) return false;
  // One recorded frame proves that samples really flow; a started process alone does not.
  return WaitForFrames(1, timeoutMs);
}

bool SinkRecording::WaitForFrames(qint64 frames, int timeoutMs) {
  return QTest::qWaitFor([&] { return Frames() >= frames; }, timeoutMs);
}

std::vector<float> SinkRecording::Mono() const {
  // The frame count is rounded down, so a frame that has only partly arrived is left out.
  const qint64 frames = Frames();
  std::vector<float> mono(static_cast<size_t>(frames));
  const auto* samples = reinterpret_cast<const qint16*>(raw_.constData());
  for (qint64 i = 0; i < frames; ++i) {
    // Averages left and right and scales by 32768: two samples of 16384 give 0.5, two of -32768
    // give exactly -1.
    mono[size_t(i)] = (float(samples[2 * i]) + float(samples[2 * i + 1])) / (2 * 32768.0f);
  }
  return mono;
}

namespace sound {
namespace {

// Brings a range inside the signal, from first, so that a reversed or outlying range becomes
// empty. With 1000 samples, 1200 to 1500 becomes 1000 to 1000.
void Clamp(const std::vector<float>& x, qint64& from, qint64& to) {
  from = std::clamp<qint64>(from, 0, qint64(x.size()));
  to = std::clamp<qint64>(to, from, qint64(x.size()));
}

}  // namespace

double Rms(const std::vector<float>& x, qint64 from, qint64 to) {
  Clamp(x, from, to);
  if (to == from) return 0;
  double sum = 0;
  for (qint64 i = from; i < to; ++i) sum += double(x[size_t(i)]) * x[size_t(i)];
  return std::sqrt(sum / double(to - from));
}

double Peak(const std::vector<float>& x, qint64 from, qint64 to) {
  Clamp(x, from, to);
  double peak = 0;
  for (qint64 i = from; i < to; ++i) peak = std::max(peak, double(std::fabs(x[size_t(i)])));
  return peak;
}

double BandFraction(const std::vector<float>& x, qint64 from, qint64 to, double frequency,
                    double halfWidth) {
  Clamp(x, from, to);
  const qint64 n = to - from;
  if (n == 0) return 0;
  double total = 0;
  for (qint64 i = from; i < to; ++i) total += double(x[size_t(i)]) * x[size_t(i)];
  if (total == 0) return 0;
  // Parseval: the bins k and n - k of a real signal together carry 2 |X_k|^2 / n.
  const double binWidth = double(kRate) / double(n);
  // Only bins lying wholly on or inside the band's edges count. For 4410 frames a bin is 10 Hz
  // wide, so 440 +- 20 Hz takes bins 42 to 46.
  const auto first = qint64(std::ceil((frequency - halfWidth) / binWidth));
  const auto last = qint64(std::floor((frequency + halfWidth) / binWidth));
  double band = 0;
  // Bin 0 and the bin at half the sample rate have no mirror partner, so the factor 2 below would
  // be wrong for them.
  for (qint64 k = std::max<qint64>(first, 1); k <= last && 2 * k < n; ++k) {
    // Goertzel for bin k.
    const double w = 2 * std::numbers::pi * double(k) / double(n);
    const double coefficient = 2 * std::cos(w);
    double s1 = 0, s2 = 0;
    for (qint64 i = from; i < to; ++i) {
      const double s0 = x[size_t(i)] + coefficient * s1 - s2;
      s2 = s1;
      s1 = s0;
    }
    // The last two filter states give |X_k|^2 without computing the complex value.
    band += 2 * (s1 * s1 + s2 * s2 - coefficient * s1 * s2) / double(n);
  }
  return band / total;
}

// Divides the whole periods between the first and last crossing by their length. A 441 Hz tone has
// a period of 100 frames, so 44 crossings span 4300 frames: 43 * 44100 / 4300 = 441. Fewer than
// two crossings give 0.
double Frequency(const std::vector<float>& x, qint64 from, qint64 to) {
  Clamp(x, from, to);
  double firstCrossing = -1, lastCrossing = -1;
  int crossings = 0;
  for (qint64 i = from + 1; i < to; ++i) {
    const float a = x[size_t(i - 1)], b = x[size_t(i)];
    // A sample of exactly 0 counts as already crossed, so no crossing is counted twice and b - a
    // is above zero.
    if (a < 0 && b >= 0) {
      const double at = double(i - 1) + double(-a) / double(b - a);
      if (firstCrossing < 0) firstCrossing = at;
      lastCrossing = at;
      ++crossings;
    }
  }
  if (crossings < 2) return 0;
  return double(crossings - 1) * kRate / (lastCrossing - firstCrossing);
}

qint64 FirstSound(const std::vector<float>& x, qint64 from, qint64 to) {
  Clamp(x, from, to);
  // Windows are laid end to end from the start of the range; a remainder shorter than one window
  // is not examined.
  for (qint64 i = from; i + kWindow <= to; i += kWindow) {
    if (Rms(x, i, i + kWindow) > kSilence) return i;
  }
  return -1;
}

qint64 LastSound(const std::vector<float>& x, qint64 from, qint64 to) {
  Clamp(x, from, to);
  // Here the windows are laid backwards from to, so their borders can differ from those FirstSound
  // uses.
  for (qint64 end = to; end - kWindow >= from; end -= kWindow) {
    if (Rms(x, end - kWindow, end) > kSilence) return end;
  }
  return -1;
}

double SoundingSeconds(const std::vector<float>& x, qint64 from, qint64 to) {
  Clamp(x, from, to);
  qint64 sounding = 0;
  for (qint64 i = from; i + kWindow <= to; i += kWindow) {
    if (Rms(x, i, i + kWindow) > kSilence) sounding += kWindow;
  }
  return double(sounding) / kRate;
}

}  // namespace sound
}  // namespace zorvane::test
