/*
 * Installs one process-wide emission hook on GstBin's element-added signal, so elements later put
 * into a bin get whichever of the two settings they have a property for.
 */
#include "SoundSinks.h"

#include <gst/gst.h>

namespace zorvane {

namespace {

// Stays 64-bit because g_object_set reads this variadic argument at the property's own width.
constexpr gint64 kBufferTimeUs = 40'000;

void SetIfThere(GObject* element, const char* property, auto&& set) {
  if (g_object_class_find_property(G_OBJECT_GET_CLASS(element), property) != nullptr) set();
}

gboolean OnElementAdded(GSignalInvocationHint*, guint count, const GValue* params, gpointer) {
  // element-added(GstBin* bin, GstElement* element): params[0] is the bin.
  if (count < 2 || !G_VALUE_HOLDS_OBJECT(&params[1])) return TRUE;
  auto* element = static_cast<GObject*>(g_value_get_object(&params[1]));
  if (element == nullptr) return TRUE;
  SetIfThere(element, "slave-method",
             [&] { gst_util_set_object_arg(element, "slave-method", "none"); });
  SetIfThere(element, "buffer-time",
             [&] { g_object_set(element, "buffer-time", kBufferTimeUs, nullptr); });
  return TRUE;  // stays installed
}

}  // namespace

void SetUpSoundSinks() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  // GstBin's class registers the signal and gst_init sets that class up, so initialising comes
  // before the lookup.
  if (!gst_is_initialized()) gst_init(nullptr, nullptr);
  const guint signal = g_signal_lookup("element-added", GST_TYPE_BIN);
  if (signal != 0) g_signal_add_emission_hook(signal, 0, OnElementAdded, nullptr, nullptr);
}

}  // namespace zorvane
