// The reference for the first sound of a song: a running process (GStreamer started, its GLib
// main loop running) that, at a press, builds a GStreamer playbin, hands it the song's address and
// nothing else, and plays it. Zorvane's press also comes in a running process, so only what the
// press sets off is compared. The press comes kSettleMs after start-up, as the start-up probe's
// does; its moment (CLOCK_MONOTONIC ns) goes to REPORT. Plays for at most SECONDS, then ends
// (1 on a pipeline error).
//   zorvane_playbin_reference URI SECONDS REPORT
#include <gst/gst.h>

#include <cstdio>
#include <cstdlib>

#include "Moments.h"

namespace {

using zorvane::bench::kSettleMs;
using zorvane::bench::MonotonicNs;

struct Run {
  const char* uri;
  const char* report;
  GMainLoop* loop;
  GstElement* playbin = nullptr;
  int code = 0;
};

gboolean OnMessage(GstBus*, GstMessage* message, gpointer data) {
  auto* run = static_cast<Run*>(data);
  if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) run->code = 1;
  if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR ||
      GST_MESSAGE_TYPE(message) == GST_MESSAGE_EOS) {
    g_main_loop_quit(run->loop);
  }
  return TRUE;
}

gboolean Press(gpointer data) {
  auto* run = static_cast<Run*>(data);
  const long long pressNs = MonotonicNs();
  run->playbin = gst_element_factory_make("playbin", nullptr);
  if (run->playbin == nullptr) {
    run->code = 1;
    g_main_loop_quit(run->loop);
    return G_SOURCE_REMOVE;
  }
  g_object_set(run->playbin, "uri", run->uri, nullptr);
  GstBus* bus = gst_element_get_bus(run->playbin);
  gst_bus_add_watch(bus, OnMessage, run);
  gst_object_unref(bus);
  gst_element_set_state(run->playbin, GST_STATE_PLAYING);
  if (FILE* report = std::fopen(run->report, "w")) {
    std::fprintf(report, "%lld\n", pressNs);
    std::fclose(report);
  }
  return G_SOURCE_REMOVE;
}

gboolean Quit(gpointer data) {
  g_main_loop_quit(static_cast<Run*>(data)->loop);
  return G_SOURCE_REMOVE;
}

}  // namespace

int main(int argc, char** argv) {
  gst_init(&argc, &argv);
  if (argc != 4) return 2;
  Run run{argv[1], argv[3], g_main_loop_new(nullptr, FALSE)};
  g_timeout_add(static_cast<guint>(kSettleMs), Press, &run);
  g_timeout_add(static_cast<guint>(kSettleMs) + static_cast<guint>(std::atof(argv[2]) * 1000), Quit,
                &run);
  g_main_loop_run(run.loop);
  if (run.playbin != nullptr) {
    gst_element_set_state(run.playbin, GST_STATE_NULL);
    GstBus* bus = gst_element_get_bus(run.playbin);
    gst_bus_remove_watch(bus);
    gst_object_unref(bus);
    gst_object_unref(run.playbin);
  }
  g_main_loop_unref(run.loop);
  return run.code;
}
