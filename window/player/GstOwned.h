#pragma once
// Owners for GStreamer's reference-counted objects: whatever a call hands over with a reference
// ("transfer full") goes straight into one of these, so that every path gives it back.

#include <gst/gst.h>

#include <memory>

namespace zorvane {

struct GstObjectUnref {
  void operator()(gpointer object) const { gst_object_unref(object); }
};
struct GstMessageUnref {
  void operator()(GstMessage* message) const { gst_message_unref(message); }
};
struct GErrorFree {
  void operator()(GError* error) const { g_error_free(error); }
};
struct GFree {
  void operator()(gpointer memory) const { g_free(memory); }
};

template <typename T>
using GstOwned = std::unique_ptr<T, GstObjectUnref>;
using GstMessageOwned = std::unique_ptr<GstMessage, GstMessageUnref>;
using GErrorOwned = std::unique_ptr<GError, GErrorFree>;
using GCharOwned = std::unique_ptr<gchar, GFree>;

// element made from factory, or empty when the factory is not installed. A new element is
// floating: the owner sinks it, and hands its own reference on with release() where a bin or a
// property takes it.
inline GstOwned<GstElement> MakeElement(const char* factory, const char* name = nullptr) {
  GstElement* element = gst_element_factory_make(factory, name);
  if (element != nullptr) gst_object_ref_sink(element);
  return GstOwned<GstElement>(element);
}

}  // namespace zorvane
