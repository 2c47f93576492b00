#include "PlayerRequirements.h"

#include <dlfcn.h>
#include <gst/gst.h>

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QString>
#include <QStringList>
#include <string>

#include "AnsiText.h"
#include "Failure.h"
#include "GstOwned.h"
#include "PlayerTexts.h"

namespace zorvane {

namespace {

// The Debian packages that hold the elements (a test asks dpkg on each release). -good holds the
// PulseAudio sink too: gstreamer1.0-pulseaudio is an empty package that depends on it.
constexpr char kBase[] = "gstreamer1.0-plugins-base";
constexpr char kGood[] = "gstreamer1.0-plugins-good";

// The bus watch is a GLib source on the default main context: only a GLib event loop runs it.
bool QtLoopRunsGLib() {
  const QAbstractEventDispatcher* dispatcher =
      QAbstractEventDispatcher::instance(QCoreApplication::instance()->thread());
  return dispatcher != nullptr && dispatcher->inherits("QEventDispatcherGlib");
}

bool Installed(const char* element) {
  GstOwned<GstElementFactory> factory(gst_element_factory_find(element));
  return factory != nullptr;
}

// The start-up failure's text for the elements missing.
std::string MissingElementsText(const std::vector<RequiredElement>& missing) {
  QStringList elements;
  QStringList packages;
  for (const RequiredElement& required : missing) {
    elements << QString::fromLatin1(required.element);
    if (!packages.contains(QLatin1String(required.package))) {
      packages << QString::fromLatin1(required.package);
    }
  }
  return ToAnsi(kCannotCreate + kElementsMissing.arg(elements.join(kListSeparator),
                                                     packages.join(QLatin1Char(' '))));
}

// GIO is opened here, on the loader's thread, rather than linked: linked, it and its own libraries
// (libmount, libblkid, libselinux) would be mapped and bound before the window's first paint,
// and nothing before the first song needs them. The song's HTTP source loads GIO anyway; this
// handle is the same library and is never closed. Without GIO, or without one of its functions,
// nothing is loaded ahead and the first song does what it always could.
gpointer LoadWebSessionDefaults(gpointer /*unused*/) {
  void* gio = dlopen("libgio-2.0.so.0", RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  if (gio == nullptr) return nullptr;
  using Getter = gpointer (*)();
  using DatabaseGetter = gpointer (*)(gpointer backend);
  const auto backend = reinterpret_cast<Getter>(dlsym(gio, "g_tls_backend_get_default"));
  const auto database =
      reinterpret_cast<DatabaseGetter>(dlsym(gio, "g_tls_backend_get_default_database"));
  const auto resolver = reinterpret_cast<Getter>(dlsym(gio, "g_proxy_resolver_get_default"));
  if (backend != nullptr && database != nullptr) {
    if (gpointer loaded = database(backend())) g_object_unref(loaded);
  }
  if (resolver != nullptr) resolver();  // chosen and made only: it looks nothing up
  return nullptr;
}

}  // namespace

const std::vector<RequiredElement>& RequiredElements() {
  static const std::vector<RequiredElement> elements = {
      {"playbin", kBase},        {"audioconvert", kBase}, {"audioresample", kBase},
      {"volume", kBase},         {"souphttpsrc", kGood},  {"mpegaudioparse", kGood},
      {"mpg123audiodec", kGood}, {"id3demux", kGood},     {"wavparse", kGood},
      {"pulsesink", kGood},
  };
  return elements;
}

void LoadPlayerElements() {
  std::vector<const char*> names;
  for (const RequiredElement& required : RequiredElements()) names.push_back(required.element);
  for (const char* also : {"typefind", "queue2"}) names.push_back(also);
  for (const char* name : names) {
    GstOwned<GstElementFactory> factory(gst_element_factory_find(name));
    if (factory == nullptr) continue;
    GstOwned<GstPluginFeature> loaded(gst_plugin_feature_load(GST_PLUGIN_FEATURE(factory.get())));
  }
  // The functions that tell a song's format are plug-ins of their own.
  GstOwned<GstPlugin> typefinders(
      gst_registry_find_plugin(gst_registry_get(), "typefindfunctions"));
  if (typefinders != nullptr) GstOwned<GstPlugin> loaded(gst_plugin_load(typefinders.get()));
}

void CheckPlayerRequirements() {
  if (!QtLoopRunsGLib()) {
    throw Failure(ToAnsi(kCannotCreate + kLoopNotGLib));
  }
  GError* raw = nullptr;
  if (!gst_is_initialized() && !gst_init_check(nullptr, nullptr, &raw)) {
    const GErrorOwned error(raw);
    throw Failure(ToAnsi(kCannotCreate + kGStreamerCannotStart +
                         (error != nullptr ? QString::fromUtf8(error->message) : kNoReason)));
  }
  std::vector<RequiredElement> missing;
  for (const RequiredElement& required : RequiredElements()) {
    if (!Installed(required.element)) missing.push_back(required);
  }
  if (!missing.empty()) throw Failure(MissingElementsText(missing));
}

void LoadWebSessionDefaultsAside() {
  // The backend keeps the database it loads, and GIO the resolver it chose: every later session
  // is given the same ones.
  GThread* loader = g_thread_try_new("web-defaults", &LoadWebSessionDefaults, nullptr, nullptr);
  // Without a thread the first song loads them, as it always could.
  if (loader != nullptr) g_thread_unref(loader);
}

}  // namespace zorvane
