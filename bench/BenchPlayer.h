#pragma once
// The player of the reference windows: a GStreamer playbin with the program's sound sink
// settings, made once the window's first expose has been handled (as the program makes its
// own), and the few lines of it the start-up probe needs (play() and the position).

#include <gst/gst.h>

#include <QByteArray>
#include <QEvent>
#include <QObject>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <functional>
#include <utility>

namespace zorvane::bench {

class BenchPlayer : public QObject {
  Q_OBJECT
  Q_PROPERTY(qint64 position READ position)

 public:
  BenchPlayer(QObject* parent, const QByteArray& uri) : QObject(parent) {
    gst_init(nullptr, nullptr);
    playbin_ = gst_element_factory_make("playbin", nullptr);
    gst_object_ref_sink(playbin_);
    GstElement* sink = gst_element_factory_make("pulsesink", nullptr);
    g_object_set(sink, "buffer-time", gint64{40'000}, "latency-time", gint64{10'000}, nullptr);
    g_object_set(playbin_, "audio-sink", sink, nullptr);
    gst_util_set_object_arg(G_OBJECT(playbin_), "flags", "audio+soft-volume");
    if (!uri.isEmpty()) g_object_set(playbin_, "uri", uri.constData(), nullptr);
  }
  ~BenchPlayer() override {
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
class PlayerAfterFirstExpose : public QObject {
 public:
  // then, if given, runs right after the player is made.
  PlayerAfterFirstExpose(QWidget* owner, QByteArray uri, std::function<void()> then = {})
      : QObject(owner), uri_(std::move(uri)), then_(std::move(then)) {
    owner->winId();  // its QWindow, to watch before it is shown
    owner->windowHandle()->installEventFilter(this);
  }
  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* window = static_cast<QWindow*>(watched);
    if (event->type() == QEvent::Expose && window->isExposed()) {
      window->removeEventFilter(this);
      QTimer::singleShot(0, this, [this] {
        new BenchPlayer(parent(), uri_);
        if (then_) then_();
      });
    }
    return false;
  }

 private:
  QByteArray uri_;
  std::function<void()> then_;
};

}  // namespace zorvane::bench
