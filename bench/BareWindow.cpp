// The reference for start-up time and memory: a bare Qt Widgets window with the main window's
// client size that also creates a media player with an audio output, and nothing else.
#include <QApplication>
#include <QAudioOutput>
#include <QMediaPlayer>
#include <QWidget>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QWidget window;
  window.setWindowTitle("bare");
  window.setFixedSize(573, 398);
  QMediaPlayer player(&window);
  QAudioOutput output(&window);
  player.setAudioOutput(&output);
  window.show();
  return app.exec();
}
