#pragma once

#include <string>

namespace zorvane {

// How the player pane lays out its controls.
enum class PlayerUiMode {
  Full,  // play/pause, stop, seek bar with times, mute, volume, status text
  None,  // status text only
};

// The player pane's stored settings, applied when the pane is created. Nothing reads or writes
// them at run time: the program keeps no settings, so this value is fixed when it is built.
struct PlayerSettings {
  std::string url;        // 8-bit text (code page 936); empty: the pane starts without media
  bool autoStart = true;  // start playing on its own once it has an address
  int volume = 50;        // 0..100, linear: 50 is half amplitude
  bool mute = false;
  double rate = 1.0;  // playback speed
  int balance = 0;    // -100..100; Qt's audio output plays centred only, so only 0 is honoured
  int playCount = 1;  // how many times one address is played through
  PlayerUiMode uiMode = PlayerUiMode::Full;
  bool enabled = true;            // the user can work the controls
  bool enableContextMenu = true;  // right click: play/pause, stop, mute
  // The pane reports trouble in its status text only; it never opens a dialog of its own.
  bool enableErrorDialogs = false;
  int width = 549;  // pixels at 96 pixels per inch
  int height = 61;

  bool operator==(const PlayerSettings&) const = default;
};

// The settings the main window's player pane is created with.
inline PlayerSettings StoredPlayerSettings() { return PlayerSettings{}; }

}  // namespace zorvane
