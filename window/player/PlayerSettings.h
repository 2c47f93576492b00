#pragma once

#include <string>

namespace zorvane {

// How the player pane lays out its controls.
enum class PlayerUiMode {
  Full,  // play/pause, stop, seek bar with times, mute, volume, status text
  None,  // status text only
};

// The player pane's stored settings, applied when the pane is created. Nothing reads or writes
// them at run time: the program keeps no settings, so this value is fixed when it is built. The
// pane never opens a dialog of its own (trouble shows in its status text), so there is no setting
// for error dialogs.
struct PlayerSettings {
  std::string url;        // 8-bit text (code page 936); empty: the pane starts without media
  bool autoStart = true;  // start playing the stored url on its own
  int volume = 50;        // 0..100, linear: 50 is half amplitude
  bool mute = false;
  PlayerUiMode uiMode = PlayerUiMode::Full;
  bool enableContextMenu = true;  // right click: play/pause, stop, mute

  bool operator==(const PlayerSettings&) const = default;
};

// The settings the main window's player pane is created with.
inline PlayerSettings StoredPlayerSettings() { return PlayerSettings{}; }

}  // namespace zorvane
