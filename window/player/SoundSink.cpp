#include "SoundSink.h"

namespace zorvane {

GstOwned<GstElement> MakeSoundSink() {
  // GStreamer's 200 ms buffer would only hold the first sound back; 40 ms is ample on a desktop.
  GstOwned<GstElement> sink = MakeElement("pulsesink", "soundSink");
  if (sink == nullptr) return sink;
  g_object_set(sink.get(), "buffer-time", kSinkBufferUs, "latency-time", kSinkLatencyUs, nullptr);
  if (!ReachesSoundServer(sink.get())) sink.reset();
  return sink;
}

bool ReachesSoundServer(GstElement* sink) {
  // A sink at READY has not played since it was made, connected (a pipeline at NULL takes its sink
  // to NULL): the first song does not wait for the connection.
  GstState state = GST_STATE_NULL;
  gst_element_get_state(sink, &state, nullptr, 0);
  if (state == GST_STATE_READY) return true;
  // The sink connects to the sound server on its way to READY (a local socket), and stays there.
  if (gst_element_set_state(sink, GST_STATE_READY) != GST_STATE_CHANGE_FAILURE) return true;
  gst_element_set_state(sink, GST_STATE_NULL);
  return false;
}

GstOwned<GstElement> MakeSilentSink() {
  GstOwned<GstElement> sink = MakeElement("fakesink", "silentSink");
  if (sink != nullptr) g_object_set(sink.get(), "sync", TRUE, nullptr);
  return sink;
}

}  // namespace zorvane
