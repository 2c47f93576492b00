// The reference for start-up time and memory: a bare Qt Widgets window with the main window's
// client size that also creates a media player with an audio output, and nothing else.
// With --text it also shows one line of Chinese text in the main window's font face: the part of
// start-up that only a window with text pays (fontconfig, the font file, shaping). With
// --source URL its player is given that address (the start-up probe starts it).
#include <QApplication>
#include <QAudioOutput>
#include <QFont>
#include <QLabel>
#include <QMediaPlayer>
#include <QUrl>
#include <QWidget>
#include <cstring>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QWidget window;
  window.setWindowTitle("bare");
  window.setFixedSize(573, 398);
  QMediaPlayer player(&window);
  QAudioOutput output(&window);
  player.setAudioOutput(&output);
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--source") == 0 && i + 1 < argc) {
      player.setSource(QUrl(QString::fromUtf8(argv[++i])));
    } else if (std::strcmp(argv[i], "--text") == 0) {
      auto* label =
          new QLabel(QString::fromUtf8("Flash地址 确定 〓〓 歌曲文件地址 〓〓 ★★★"), &window);
      QFont font(QStringLiteral("AR PL UMing CN"));
      font.setPixelSize(12);
      label->setFont(font);
      label->move(12, 20);
    }
  }
  window.show();
  return app.exec();
}
