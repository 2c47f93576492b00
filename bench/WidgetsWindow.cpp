// The fairer reference for start-up time and memory: a window of the main window's size with the
// same kinds of widgets in the same places (the address field's bold label, a line edit, the run
// button, a read-only text view holding the results a run leaves, and a player pane of two
// sliders, three tool buttons with Qt's built-in media pixmaps and two labels), the same texts in
// the same font, and a GStreamer playbin with the program's sink settings made once its first
// expose has been handled, as the program makes its own. It links Qt Widgets and GStreamer only.
// With --source URL its player is given that address; the start-up probe starts it (play()) and
// reads its position.
#include <QApplication>
#include <QFont>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QString>
#include <QToolButton>
#include <QWidget>
#include <cstring>

#include "BenchPlayer.h"
#include "ReferenceTexts.h"

namespace {

using namespace zorvane::bench;

// The window's font as the program makes it: Liberation Serif's Latin before the Song face, for
// which the faces that stand in for it here are substituted.
QFont WindowFont() {
  const QString song = QStringLiteral("宋体");
  QFont::insertSubstitutions(
      song, {QStringLiteral("AR PL UMing CN"), QStringLiteral("Noto Serif CJK SC")});
  QFont font;
  font.setFamilies({QStringLiteral("Liberation Serif"), song});
  font.setPixelSize(12);
  return font;
}

// A tool button with one of Qt's built-in media pixmaps, as the player pane takes them.
QToolButton* MediaButton(QWidget* parent, const char* glyph, int x) {
  const QString base =
      QStringLiteral(":/qt-project.org/styles/commonstyle/images/") + QLatin1String(glyph);
  QIcon icon;
  for (const int size : {16, 32}) {
    icon.addFile(base + QStringLiteral("-%1.png").arg(size), QSize(size, size));
  }
  auto* button = new QToolButton(parent);
  button->setIcon(icon);
  button->setIconSize(QSize(16, 16));
  button->setAutoRaise(true);
  button->setGeometry(x, 30, 26, 26);
  return button;
}

void MakePlayerPane(QWidget* window) {
  auto* pane = new QWidget(window);
  pane->setGeometry(12, 328, 549, 61);
  auto* seek = new QSlider(Qt::Horizontal, pane);
  seek->setGeometry(0, 4, 549, 20);
  MediaButton(pane, "media-play", 0);
  MediaButton(pane, "media-stop", 28);
  MediaButton(pane, "media-volume", 360);
  auto* volume = new QSlider(Qt::Horizontal, pane);
  volume->setGeometry(390, 34, 80, 20);
  volume->setValue(50);
  auto* status = new QLabel(QString::fromUtf8(kPlayerStatus), pane);
  status->move(64, 36);
  auto* time = new QLabel(QString::fromUtf8(kPlayerTime), pane);
  time->move(476, 36);
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QWidget window;
  window.setWindowTitle("widgets");
  window.setFixedSize(573, 398);
  window.setFont(WindowFont());
  QByteArray source;
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "--source") == 0) source = argv[++i];
  }
  auto* label = new QLabel(QString::fromUtf8(kAddressLabel), &window);
  QFont bold = window.font();
  bold.setBold(true);
  label->setFont(bold);
  label->setGeometry(12, 20, 61, 12);
  (new QLineEdit(&window))->setGeometry(84, 16, 377, 20);
  (new QPushButton(QString::fromUtf8(kRunButton), &window))->setGeometry(480, 12, 75, 25);
  auto* results = new QPlainTextEdit(&window);
  results->setReadOnly(true);
  results->setGeometry(12, 48, 549, 273);
  QString text;
  for (const char* line : kResultLines) text += QString::fromUtf8(line) + u'\n';
  results->setPlainText(text);
  MakePlayerPane(&window);
  new PlayerAfterFirstExpose(&window, source);
  window.show();
  return app.exec();
}
