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
  // The sink connects to the sound server on its way to READY (a local socket).
  const bool answers = gst_element_set_state(sink, GST_STATE_READY) != GST_STATE_CHANGE_FAILURE;
  gst_element_set_state(sink, GST_STATE_NULL);
  return answers;
}

GstOwned<GstElement> MakeSilentSink() {
  GstOwned<GstElement> sink = MakeElement("fakesink", "silentSink");
  if (sink != nullptr) g_object_set(sink.get(), "sync", TRUE, nullptr);
  return sink;
}

}  // namespace zorvane
