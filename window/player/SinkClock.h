#pragma once

namespace zorvane {

// Qt 6.4's GStreamer player runs its pipelines on the system clock, so the sound sink is slaved
// to it and corrects the skew itself. After a flushing seek (the seek bar, the rewind of stop)
// that correction can go astray by hours, and the sink then drops every sample: the song runs on
// in silence. This makes every GStreamer sound sink created from now on play without slaving.
// Call it once a QMediaPlayer exists (GStreamer is initialised then) and before the QAudioOutput.
void PlaySoundSinksUnslaved();

}  // namespace zorvane
