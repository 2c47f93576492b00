// The reference for the first sound of a song: a GStreamer playbin handed the song's address and
// nothing else. Plays `uri` for at most `seconds`, then ends (1 on a pipeline error).
//   zorvane_playbin_reference URI SECONDS
#include <gst/gst.h>

#include <cstdlib>

int main(int argc, char** argv) {
  gst_init(&argc, &argv);
  if (argc != 3) return 2;
  GstElement* playbin = gst_element_factory_make("playbin", nullptr);
  if (playbin == nullptr) return 1;
  g_object_set(playbin, "uri", argv[1], nullptr);
  gst_element_set_state(playbin, GST_STATE_PLAYING);
  GstBus* bus = gst_element_get_bus(playbin);
  const auto limit = static_cast<GstClockTime>(std::atof(argv[2]) * GST_SECOND);
  GstMessage* message = gst_bus_timed_pop_filtered(
      bus, limit, static_cast<GstMessageType>(GST_MESSAGE_ERROR | GST_MESSAGE_EOS));
  const int code = message != nullptr && GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR ? 1 : 0;
  if (message != nullptr) gst_message_unref(message);
  gst_object_unref(bus);
  gst_element_set_state(playbin, GST_STATE_NULL);
  gst_object_unref(playbin);
  return code;
}
