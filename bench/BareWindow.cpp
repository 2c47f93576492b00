// The reference for start-up time and memory: a bare Qt Widgets window with the main window's
// client size that, once its first expose is handled (as the program does), makes a GStreamer
// playbin with the program's sound sink settings, and nothing else. With --text it also shows
// the texts a run leaves in the main window (label, button, results, the player's status and
// time) in the window's own font, the address field's label in its bold as in the main window:
// what a window with those texts pays (fontconfig, the font files, shaping). With --source URL its
// player is given that address; the start-up probe starts it (play()) and reads its position.
#include <gst/gst.h>

#include <QApplication>
#include <QEvent>
#include <QFont>
#include <QLabel>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <cstring>
#include <utility>

#include "WindowFont.h"

namespace {

// The few lines of a bare player: what the probe needs of one.
class BarePlayer : public QObject {
  Q_OBJECT
  Q_PROPERTY(qint64 position READ position)

 public:
  BarePlayer(QObject* parent, const QByteArray& uri) : QObject(parent) {
    gst_init(nullptr, nullptr);
    playbin_ = gst_element_factory_make("playbin", nullptr);
    gst_object_ref_sink(playbin_);
    GstElement* sink = gst_element_factory_make("pulsesink", nullptr);
    g_object_set(sink, "buffer-time", gint64{40'000}, "latency-time", gint64{10'000}, nullptr);
    g_object_set(playbin_, "audio-sink", sink, nullptr);
    gst_util_set_object_arg(G_OBJECT(playbin_), "flags", "audio+soft-volume");
    if (!uri.isEmpty()) g_object_set(playbin_, "uri", uri.constData(), nullptr);
  }
  ~BarePlayer() override {
    gst_element_set_state(playbin_, GST_STATE_NULL);
    gst_object_unref(playbin_);
  }
  Q_INVOKABLE void play() { gst_element_set_state(playbin_, GST_STATE_PLAYING); }
  qint64 position() const {
    gint64 ns = -1;
    return gst_element_query_position(playbin_, GST_FORMAT_TIME, &ns) ? ns / GST_MSECOND : -1;
  }

 private:
  GstElement* playbin_ = nullptr;
};

// Makes the player once the window's first expose has been handled.
class AfterFirstExpose : public QObject {
 public:
  AfterFirstExpose(QWidget* owner, QByteArray uri) : QObject(owner), uri_(std::move(uri)) {
    owner->windowHandle()->installEventFilter(this);
  }
  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* window = static_cast<QWindow*>(watched);
    if (event->type() == QEvent::Expose && window->isExposed()) {
      window->removeEventFilter(this);
      QTimer::singleShot(0, this, [this] { new BarePlayer(parent(), uri_); });
    }
    return false;
  }

 private:
  QByteArray uri_;
};

// The first is the address field's label, shown in bold.
const char* const kTexts[] = {
    "Flash地址",
    "确定",
    "Zorvane",
    "★★★★★★★★★★★★★★★★★★★★",
    "〓〓 歌曲文件地址 〓〓",
    "http://127.0.0.1:8080/song.mp3",
    "〓〓 图片文件地址 〓〓",
    "http://127.0.0.1:8080/p_bench/pictures/0001.jpg",
    "正在播放",
    "00:01 / 00:04",
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QWidget window;
  window.setWindowTitle("bare");
  window.setFixedSize(573, 398);
  QByteArray source;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--source") == 0 && i + 1 < argc) {
      source = argv[++i];
    } else if (std::strcmp(argv[i], "--text") == 0) {
      window.setFont(zorvane::WindowFont(12));
      int y = 8;
      for (const char* text : kTexts) {
        auto* label = new QLabel(QString::fromUtf8(text), &window);
        if (text == kTexts[0]) {
          QFont bold = label->font();
          bold.setBold(true);
          label->setFont(bold);
        }
        label->move(12, y);
        y += 20;
      }
    }
  }
  window.winId();  // its QWindow, to watch before it is shown
  new AfterFirstExpose(&window, source);
  window.show();
  return app.exec();
}

#include "BareWindow.moc"
