/*
 * Reads the player's own fields and asks its live pipeline, so tests see the values GStreamer
 * holds at the moment of the call.
 */
#include "MediaPlayerPaneForTests.h"

#include <memory>

#include "MediaPlayerPane.h"
#include "Playbin.h"

namespace zorvane {

namespace {

struct GstQueryUnref {
  void operator()(GstQuery* query) const { gst_query_unref(query); }
};

}  // namespace

Playbin* PlayerOf(MediaPlayerPane& pane) { return pane.Player(); }

QUrl SourceOf(const Playbin& player) { return player.source_; }

GstElement* PipelineOf(const Playbin& player) { return player.pipeline_.get(); }

bool IsSeekable(const Playbin& player) {
  if (player.media() != Playbin::Media::Ready) return false;
  const std::unique_ptr<GstQuery, GstQueryUnref> query(gst_query_new_seeking(GST_FORMAT_TIME));
  // Stays FALSE when the pipeline cannot answer the query, so an unanswered query counts as not
  // seekable.
  gboolean seekable = FALSE;
  if (gst_element_query(PipelineOf(player), query.get())) {
    gst_query_parse_seeking(query.get(), nullptr, &seekable, nullptr, nullptr);
  }
  return seekable != FALSE;
}

double VolumeOf(const Playbin& player) {
  gdouble level = 0;
  g_object_get(PipelineOf(player), "volume", &level, nullptr);
  return level;
}

bool IsMuted(const Playbin& player) {
  // A gboolean is an int: g_object_get writes that many bytes, more than a bool would hold.
  gboolean muted = FALSE;
  g_object_get(PipelineOf(player), "mute", &muted, nullptr);
  return muted != FALSE;
}

}  // namespace zorvane
