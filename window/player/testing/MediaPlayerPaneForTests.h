#pragma once
// What the player pane's tests reach behind the pane that the program itself never does. Only
// targets that link zorvane_player_testing see this folder.

namespace zorvane {

class MediaPlayerPane;
class Playbin;

// The pane's engine, made now if it is not yet.
Playbin* PlayerOf(MediaPlayerPane& pane);

}  // namespace zorvane
