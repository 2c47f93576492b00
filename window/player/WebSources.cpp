#include "WebSources.h"

#include <gst/gst.h>

#include <vector>

#include "GstOwned.h"
#include "PlayerTexts.h"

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

QString RefusedRedirect(GstMessage* message, const QUrl& from) {
  if (GST_MESSAGE_TYPE(message) != GST_MESSAGE_ELEMENT) return {};
  const GstStructure* headers = gst_message_get_structure(message);
  guint status = 0;
  if (headers == nullptr || !gst_structure_has_name(headers, "http-headers") ||
      !gst_structure_get_uint(headers, "http-status-code", &status)) {
    return {};
  }
  // libsoup 2's own status for a chain of redirects it stopped following.
  constexpr guint kSoupTooManyRedirects = 10;
  if (status == kSoupTooManyRedirects) return kTooManyRedirects;
  if (status < 300 || status > 399) return {};
  GstStructure* response = nullptr;
  if (!gst_structure_get(headers, "response-headers", GST_TYPE_STRUCTURE, &response, nullptr) ||
      response == nullptr) {
    return {};
  }
  QString location;
  for (gint i = 0; i < gst_structure_n_fields(response); ++i) {
    const gchar* name = gst_structure_nth_field_name(response, static_cast<guint>(i));
    if (g_ascii_strcasecmp(name, "Location") != 0) continue;
    const gchar* value = gst_structure_get_string(response, name);
    if (value != nullptr) location = QString::fromUtf8(value);
  }
  gst_structure_free(response);
  if (location.isEmpty()) return {};
  const QUrl target = from.resolved(QUrl(location, QUrl::TolerantMode));
  if (!IsWebScheme(target.scheme())) return kRedirectNotWeb.arg(target.scheme());
  // libsoup follows these to a web address; one that reaches here as the answer is where
  // libsoup 3 stopped following them.
  const bool followed =
      status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
  return followed ? kTooManyRedirects : QString();
}

void RemoveNonWebSources() {
  static bool removed = false;
  if (removed) return;
  removed = true;
  GstRegistry* registry = gst_registry_get();
  // A plug-in registers its elements again when it is loaded (the first element of it made, by a
  // song's pipeline for one): those come back here and go again.
  g_signal_connect(
      registry, "feature-added",
      G_CALLBACK(+[](GstRegistry* self, GstPluginFeature* feature, gpointer) {
        if (GST_IS_ELEMENT_FACTORY(feature) && ReadsOtherAddresses(GST_ELEMENT_FACTORY(feature))) {
          gst_registry_remove_feature(self, feature);
        }
      }),
      nullptr);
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
