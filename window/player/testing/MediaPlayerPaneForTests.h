#pragma once
// What the player pane's tests reach behind the pane that the program itself never does. Only
// targets that link zorvane_player_testing see this folder; MediaPlayerPaneForTests.cpp defines
// these, as friends of the pane and its engine.

#include <QUrl>

#include "GstOwned.h"

namespace zorvane {

class MediaPlayerPane;
class Playbin;

// The pane's engine, made now if it is not yet.
Playbin* PlayerOf(MediaPlayerPane& pane);

// The song the engine was given last (empty: none).
QUrl SourceOf(const Playbin& player);
// Whether the song is open and the pipeline says it can seek in it now.
bool IsSeekable(const Playbin& player);
// The pipeline's volume (0..1) and muting as it has them now.
double VolumeOf(const Playbin& player);
bool IsMuted(const Playbin& player);
// The pipeline itself, for reading back what it was given.
GstElement* PipelineOf(const Playbin& player);

}  // namespace zorvane
