// Without a multimedia backend the pane cannot be created: a Failure naming the cause, no crash.
#include <QApplication>
#include <QStringDecoder>
#include <QTest>

#include "Failure.h"
#include "MediaPlayerPane.h"

using namespace zorvane;

class PlayerBackendTest : public QObject {
  Q_OBJECT

 private slots:
  void paneCannotBeCreatedWithoutBackend() {
    // Set by this test's environment; SelectMediaBackend() must have kept it.
    QCOMPARE(qgetenv("QT_MEDIA_BACKEND"), QByteArray("nonexistent"));
    QWidget window;
    try {
      MediaPlayerPane pane(StoredPlayerSettings(), &window);
      QFAIL("the pane was created without a backend");
    } catch (const Failure& failure) {
      const QString text = QStringDecoder("GBK").decode(QByteArray::fromStdString(failure.text()));
      QVERIFY2(text.contains(QStringLiteral("多媒体后端")), qPrintable(text));
      QVERIFY2(text.contains(QLatin1String("nonexistent")), qPrintable(text));
    }
    QVERIFY(window.findChildren<QObject*>().isEmpty());
  }
};

int main(int argc, char** argv) {
  SelectMediaBackend();
  QApplication app(argc, argv);
  PlayerBackendTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "PlayerBackendTest.moc"
