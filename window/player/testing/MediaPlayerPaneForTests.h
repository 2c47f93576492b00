#pragma once
// What the player pane's tests reach behind the pane that the program itself never does. Only
// targets that link zorvane_player_testing see this folder.

class QAudioOutput;
class QMediaPlayer;

namespace zorvane {

class MediaPlayerPane;

// The pane's media player and its sound output, made now if they are not yet.
QMediaPlayer* PlayerOf(MediaPlayerPane& pane);
QAudioOutput* AudioOutputOf(MediaPlayerPane& pane);

}  // namespace zorvane
