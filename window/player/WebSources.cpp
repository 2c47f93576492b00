#include "WebSources.h"

#include <gst/gst.h>

#include <vector>

#include "GstOwned.h"

namespace zorvane {

namespace {

// Whether the element factory reads addresses and none of its schemes is a web one.
bool ReadsOtherAddresses(GstElementFactory* factory) {
  if (gst_element_factory_get_uri_type(factory) != GST_URI_SRC) return false;
  const gchar* const* protocols = gst_element_factory_get_uri_protocols(factory);
  if (protocols == nullptr) return true;
  for (const gchar* const* protocol = protocols; *protocol != nullptr; ++protocol) {
    if (IsWebScheme(QString::fromLatin1(*protocol))) return false;
  }
  return true;
}

}  // namespace

bool IsWebScheme(const QString& scheme) {
  return scheme.compare(QLatin1String("http"), Qt::CaseInsensitive) == 0 ||
         scheme.compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
}

void RemoveNonWebSources() {
  static bool removed = false;
  if (removed) return;
  removed = true;
  GstRegistry* registry = gst_registry_get();
  GList* features = gst_registry_get_feature_list(registry, GST_TYPE_ELEMENT_FACTORY);
  std::vector<GstPluginFeature*> refused;
  for (GList* item = features; item != nullptr; item = item->next) {
    auto* feature = static_cast<GstPluginFeature*>(item->data);
    if (ReadsOtherAddresses(GST_ELEMENT_FACTORY(feature))) refused.push_back(feature);
  }
  for (GstPluginFeature* feature : refused) gst_registry_remove_feature(registry, feature);
  gst_plugin_feature_list_free(features);
}

}  // namespace zorvane
