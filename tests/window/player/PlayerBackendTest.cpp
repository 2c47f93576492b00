// The player's start-up check. With one GStreamer plug-in left out of the plug-in folder this
// test builds for itself, or without Qt's GLib event loop, the pane is made (it needs no
// GStreamer) but its player is not: a Failure that names what is missing and the Debian package
// that holds it, no crash. And the package named for each element is the one that installed its
// plug-in on this system, as dpkg says. The case comes from the environment (one ctest entry per
// case):
//   ZORVANE_LEAVE_OUT  a plug-in file of GStreamer's folder to leave out (none: all are there)
//   ZORVANE_EXPECT     texts the failure must hold, separated by '|'
//   ZORVANE_NOT        texts it must not hold (elements that are installed), separated by '|'
#include <gst/gst.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTest>

#include "Failure.h"
#include "GstOwned.h"
#include "MediaPlayerPane.h"
#include "PlayerRequirements.h"

using namespace zorvane;

namespace {

QStringList Listed(const char* variable) {
  return qEnvironmentVariable(variable).split(QLatin1Char('|'), Qt::SkipEmptyParts);
}

// GStreamer's plug-ins less one, in folder, as the only plug-ins this process finds, with a
// registry of its own there. Before GStreamer starts.
bool PluginsWithout(const QString& left, const QString& folder) {
  const QDir system(QStringLiteral(ZORVANE_GST_PLUGINS_DIR));
  bool found = false;
  for (const QString& file : system.entryList({QStringLiteral("*.so")}, QDir::Files)) {
    if (file == left) {
      found = true;
      continue;
    }
    if (!QFile::link(system.filePath(file), folder + QLatin1Char('/') + file)) return false;
  }
  qputenv("GST_PLUGIN_SYSTEM_PATH_1_0", folder.toLocal8Bit());
  qputenv("GST_PLUGIN_SYSTEM_PATH", folder.toLocal8Bit());
  qunsetenv("GST_PLUGIN_PATH_1_0");
  qunsetenv("GST_PLUGIN_PATH");
  qputenv("GST_REGISTRY_1_0", (folder + QStringLiteral("/registry.bin")).toLocal8Bit());
  qputenv("GST_REGISTRY", (folder + QStringLiteral("/registry.bin")).toLocal8Bit());
  return found;
}

}  // namespace

class PlayerBackendTest : public QObject {
  Q_OBJECT

 private slots:
  void playerCannotBeMadeWithoutItsParts() {
    QVERIFY2(!Listed("ZORVANE_EXPECT").isEmpty(), "the case names no expected text");
    QWidget window;
    MediaPlayerPane pane(StoredPlayerSettings(), &window);
    QCOMPARE(pane.statusText(), QStringLiteral("就绪"));
    try {
      pane.CreatePlayer();
      QFAIL("the player was made");
    } catch (const Failure& failure) {
      const QString text = QStringDecoder("GBK").decode(QByteArray::fromStdString(failure.text()));
      qInfo("failure: %s", qPrintable(text));
      QVERIFY2(text.startsWith(QStringLiteral("播放器无法创建：")), qPrintable(text));
      for (const QString& expected : Listed("ZORVANE_EXPECT")) {
        QVERIFY2(text.contains(expected), qPrintable(expected));
      }
      for (const QString& absent : Listed("ZORVANE_NOT")) {
        QVERIFY2(!text.contains(absent), qPrintable(absent));
      }
    }
  }

  void eachElementIsInThePackageNamed() {
    gst_init(nullptr, nullptr);
    for (const RequiredElement& required : RequiredElements()) {
      GstOwned<GstElementFactory> factory(gst_element_factory_find(required.element));
      QVERIFY2(factory != nullptr, required.element);
      GstOwned<GstPlugin> plugin(gst_plugin_feature_get_plugin(GST_PLUGIN_FEATURE(factory.get())));
      QVERIFY2(plugin != nullptr, required.element);
      // dpkg knows the file by its path under /usr, not by a merged /usr's /lib link.
      const QString file = QFileInfo(QString::fromLocal8Bit(gst_plugin_get_filename(plugin.get())))
                               .canonicalFilePath();
      QProcess dpkg;
      dpkg.start(QStringLiteral("dpkg"), {QStringLiteral("-S"), file});
      QVERIFY(dpkg.waitForFinished(30000));
      QVERIFY2(dpkg.exitCode() == 0, qPrintable(file + QStringLiteral(": no package owns it")));
      // "package:arch: path", or "package: path"
      const QString owner = QString::fromLocal8Bit(dpkg.readAllStandardOutput()).section(':', 0, 0);
      QVERIFY2(owner == QLatin1String(required.package),
               qPrintable(QStringLiteral("%1 (%2) is in %3, the report names %4")
                              .arg(required.element, file, owner, required.package)));
    }
  }
};

int main(int argc, char** argv) {
  QTemporaryDir plugins;
  const QString left = qEnvironmentVariable("ZORVANE_LEAVE_OUT");
  if (!left.isEmpty() && (!plugins.isValid() || !PluginsWithout(left, plugins.path()))) {
    qCritical("cannot make a plug-in folder without %s", qPrintable(left));
    return 1;
  }
  QApplication app(argc, argv);
  PlayerBackendTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "PlayerBackendTest.moc"
