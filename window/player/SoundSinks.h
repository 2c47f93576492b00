#pragma once

namespace zorvane {

// Sets up every GStreamer sound sink created from now on (Qt makes one per QAudioOutput):
// - It plays without slaving. Qt 6.4's GStreamer player runs its pipelines on the system clock,
//   so the sound sink is slaved to it and corrects the skew itself. After a flushing seek (the
//   seek bar, the rewind of stop) that correction can go astray by hours, and the sink then
//   drops every sample: the song runs on in silence.
// - Its buffer is 40 ms instead of 200. On the system clock the sink hands samples to the sound
//   server at their own pace, and the server starts to play once the buffer is nearly full: with
//   200 ms the first sound came 150-180 ms after play, with 40 ms 80-90 ms.
// Call it once a QMediaPlayer exists (GStreamer is initialised then) and before the QAudioOutput.
void SetUpSoundSinks();

}  // namespace zorvane
