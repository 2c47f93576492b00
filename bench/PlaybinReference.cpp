// The reference for the first sound of a song: a running process (GStreamer started, its GLib
// main loop running) that, at a press, builds a GStreamer playbin, hands it the song's address and
// nothing else, and plays it. Zorvane's press also comes in a running process, so only what the
// press sets off is compared. The press comes kSettleMs after start-up, as the start-up probe's
// does; its moment (CLOCK_MONOTONIC ns) goes to REPORT. Plays for at most SECONDS, then ends
// (1 on a pipeline error).
//   zorvane_playbin_reference [--prepared] URI SECONDS REPORT
// With --prepared the playbin is made at start-up and prepared as the program prepares its own
// after its window's first expose: the program's flags and sound sink settings, the sink taken
// to READY, the plug-ins of the elements a song's pipeline makes loaded, GIO's default TLS
// database loaded and its proxy resolver chosen. The press then only gives it the address and
// plays it.
#include <gio/gio.h>
#include <gst/gst.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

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

// What the program loads after its first expose: the plug-ins of these elements and the
// format-finding functions.
constexpr const char* kElements[] = {
    "playbin",        "audioconvert", "audioresample", "volume",    "souphttpsrc", "mpegaudioparse",
    "mpg123audiodec", "id3demux",     "wavparse",      "pulsesink", "typefind",    "queue2",
};

GstElement* Prepare() {
  GstElement* playbin = gst_element_factory_make("playbin", nullptr);
  if (playbin == nullptr) return nullptr;
  gst_object_ref_sink(playbin);
  gst_util_set_object_arg(G_OBJECT(playbin), "flags", "audio+soft-volume");
  GstElement* sink = gst_element_factory_make("pulsesink", nullptr);
  if (sink != nullptr) {
    g_object_set(sink, "buffer-time", gint64{40'000}, "latency-time", gint64{10'000}, nullptr);
    gst_element_set_state(sink, GST_STATE_READY);
    g_object_set(playbin, "audio-sink", sink, nullptr);
  }
  for (const char* name : kElements) {
    if (GstElementFactory* factory = gst_element_factory_find(name)) {
      if (GstPluginFeature* loaded = gst_plugin_feature_load(GST_PLUGIN_FEATURE(factory))) {
        gst_object_unref(loaded);
      }
      gst_object_unref(factory);
    }
  }
  if (GstPlugin* typefinders = gst_registry_find_plugin(gst_registry_get(), "typefindfunctions")) {
    if (GstPlugin* loaded = gst_plugin_load(typefinders)) gst_object_unref(loaded);
    gst_object_unref(typefinders);
  }
  if (GTlsDatabase* database = g_tls_backend_get_default_database(g_tls_backend_get_default())) {
    g_object_unref(database);
  }
  g_proxy_resolver_get_default();  // chosen and made, as the program's is: it looks nothing up
  return playbin;
}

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
  if (run->playbin == nullptr) run->playbin = gst_element_factory_make("playbin", nullptr);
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
  const bool prepared = argc == 5 && std::strcmp(argv[1], "--prepared") == 0;
  if (argc != 4 && !prepared) return 2;
  char** args = prepared ? argv + 1 : argv;
  Run run{args[1], args[3], g_main_loop_new(nullptr, FALSE)};
  g_timeout_add(static_cast<guint>(kSettleMs), Press, &run);
  g_timeout_add(static_cast<guint>(kSettleMs) + static_cast<guint>(std::atof(args[2]) * 1000), Quit,
                &run);
  // Prepared in the start-up's time, before the press's 300 ms are up.
  if (prepared) run.playbin = Prepare();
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
