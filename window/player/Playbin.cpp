#include "Playbin.h"

#include <QLoggingCategory>
#include <QTimer>
#include <algorithm>
#include <utility>

#include "AnsiText.h"
#include "Failure.h"
#include "PlayerTexts.h"
#include "SoundSink.h"
#include "WebSources.h"

namespace zorvane {

namespace {

constexpr int kTickMs = 100;  // how often the position is read while a song is open

qint64 ToMs(gint64 ns) { return ns / GST_MSECOND; }

Q_LOGGING_CATEGORY(lcPlayer, "zorvane.player")

// The reason an error message gives (empty when it gives none), for the status text. The element
// that posted it and GStreamer's debug text, which say what went wrong where, are logged: the
// status text shows the reason alone.
QString ErrorReason(GstMessage* message) {
  GError* rawError = nullptr;
  gchar* rawDebug = nullptr;
  gst_message_parse_error(message, &rawError, &rawDebug);
  const GErrorOwned error(rawError);
  const GCharOwned debug(rawDebug);
  const QString reason = QString::fromUtf8(error != nullptr ? error->message : nullptr);
  GstObject* source = GST_MESSAGE_SRC(message);
  const GCharOwned element(source != nullptr ? gst_object_get_path_string(source) : nullptr);
  qCWarning(lcPlayer, "error from %s: %s (%s)", element != nullptr ? element.get() : "?",
            qUtf8Printable(reason), debug != nullptr ? debug.get() : "no debug text");
  return reason;
}

}  // namespace

Playbin::Playbin(QObject* parent) : QObject(parent) {
  pipeline_ = MakeElement("playbin", "player");
  if (pipeline_ == nullptr) {
    throw Failure(ToAnsi(kCannotCreate + kNoPlaybin));
  }
  // Sound only: a song that carries pictures or subtitles never opens a window for them.
  gst_util_set_object_arg(G_OBJECT(pipeline_.get()), "flags", "audio+soft-volume");
  RemoveNonWebSources();
  ChooseSink();
  g_object_set(pipeline_.get(), "volume", volume_ / 100.0, "mute", FALSE, nullptr);
  bus_.reset(gst_element_get_bus(pipeline_.get()));
  gst_bus_add_watch(bus_.get(), &Playbin::OnBusMessage, this);
  ticker_ = new QTimer(this);
  ticker_->setInterval(kTickMs);
  connect(ticker_, &QTimer::timeout, this, &Playbin::QueryPosition);
}

Playbin::~Playbin() {
  // Down to NULL first: the streaming threads end before the bus and the pipeline go.
  gst_element_set_state(pipeline_.get(), GST_STATE_NULL);
  gst_bus_remove_watch(bus_.get());
  if (sink_ != nullptr) gst_element_set_state(sink_.get(), GST_STATE_NULL);
}

void Playbin::ChooseSink() {
  // The sound server may have gone or come back since the last song: a sink that reached it is
  // asked again (a connection to a local socket, which it makes on its way to playing anyway),
  // but for the first song, whose sink has stayed connected since the player was made; else a
  // sound sink is made afresh, in place of the one that keeps time.
  if (sink_ != nullptr && soundServer_ && ReachesSoundServer(sink_.get())) return;
  if (sink_ != nullptr) gst_element_set_state(sink_.get(), GST_STATE_NULL);
  GstOwned<GstElement> sink = MakeSoundSink();
  soundServer_ = sink != nullptr;
  // Without a sound server the song still runs, in real time, and is heard nowhere.
  if (sink == nullptr) sink = MakeSilentSink();
  g_object_set(pipeline_.get(), "audio-sink", sink.get(), nullptr);
  sink_ = std::move(sink);
}

int Playbin::OnBusMessage(GstBus*, GstMessage* message, void* self) {
  static_cast<Playbin*>(self)->Handle(message);
  return TRUE;  // the watch stays
}

void Playbin::Handle(GstMessage* message) {
  const bool fromPipeline = GST_MESSAGE_SRC(message) == GST_OBJECT(pipeline_.get());
  switch (GST_MESSAGE_TYPE(message)) {
    case GST_MESSAGE_ERROR:
      Fail(ErrorReason(message));
      break;
    case GST_MESSAGE_EOS:
      Close(Media::Ended);
      break;
    case GST_MESSAGE_ASYNC_DONE:
      OnAsyncDone();
      break;
    case GST_MESSAGE_BUFFERING: {
      gint percent = 100;
      gst_message_parse_buffering(message, &percent);
      OnBuffering(percent);
      break;
    }
    case GST_MESSAGE_DURATION_CHANGED:
      QueryDuration();
      break;
    case GST_MESSAGE_ELEMENT: {
      const QString refused = RefusedRedirect(message, source_);
      if (!refused.isEmpty()) Fail(refused);
      break;
    }
    case GST_MESSAGE_CLOCK_LOST:
      // The sink that gave the clock went; a new one is chosen on the way back to playing.
      if (state_ == State::Playing && fromPipeline) {
        SetPipeline(GST_STATE_PAUSED);
        SetPipeline(GST_STATE_PLAYING);
      }
      break;
    default:
      break;
  }
}

void Playbin::OnAsyncDone() {
  if (media_ != Media::Loading && media_ != Media::Ready) return;
  QueryDuration();
  if (pendingSeek_ >= 0) {
    const qint64 ms = std::exchange(pendingSeek_, -1);
    setPosition(ms);
  }
  Update(state_, Media::Ready);
}

void Playbin::OnBuffering(int percent) {
  // Shown, not acted on: pausing the pipeline until the queue is full again would cut a gap into
  // the song at each dip, and a sink that runs dry waits for the data by itself.
  const bool was = buffering();
  buffering_ = percent;
  if (was != buffering()) emit mediaChanged();
}

void Playbin::Fail(const QString& why) {
  if (media_ == Media::Failed) return;  // a failure comes with a few more: the first says it
  error_ = why.isEmpty() ? kNoReason : why;
  Close(Media::Failed);
}

void Playbin::Close(Media media) {
  Reset();
  Update(State::Stopped, media);
}

void Playbin::Reset() {
  // NULL flushes the bus too: nothing the closed song still said arrives after this.
  SetPipeline(GST_STATE_NULL);
  buffering_ = 100;
  pendingSeek_ = -1;
  SetPositionShown(0);
}

void Playbin::Update(State state, Media media) {
  const State was = std::exchange(state_, state);
  const Media wasMedia = std::exchange(media_, media);
  Tell(was, wasMedia);
}

void Playbin::Tell(State was, Media wasMedia) {
  if (state_ == State::Playing && media_ == Media::Ready) {
    ticker_->start();
  } else {
    ticker_->stop();
  }
  if (was != state_) emit stateChanged();
  if (wasMedia != media_) emit mediaChanged();
}

void Playbin::Start(Media media) {
  // The song's threads are set going before the controls are told: what they show and say
  // reaches the screen and a screen reader only from the event loop, and so comes as soon.
  const State was = std::exchange(state_, State::Playing);
  const Media wasMedia = std::exchange(media_, media);
  SetPipeline(GST_STATE_PLAYING);
  // A pipeline that could not start has told them of its failure already.
  if (media_ == media) Tell(was, wasMedia);
}

void Playbin::SetPipeline(GstState state) {
  if (gst_element_set_state(pipeline_.get(), state) != GST_STATE_CHANGE_FAILURE) return;
  // The element that failed has put its reason on the bus: that is the failure shown.
  GstMessageOwned error(gst_bus_pop_filtered(bus_.get(), GST_MESSAGE_ERROR));
  if (state == GST_STATE_NULL) return;
  const QString why = error != nullptr ? ErrorReason(error.get()) : QString();
  Fail(why.isEmpty() ? kCannotStart : why);
}

void Playbin::setSource(const QUrl& url) {
  Reset();
  source_ = url;
  error_.clear();
  if (!url.isEmpty()) {
    g_object_set(pipeline_.get(), "uri", url.toEncoded().constData(), nullptr);
  }
  if (duration_ != 0) {
    duration_ = 0;
    emit durationChanged(0);
  }
  Update(State::Stopped, url.isEmpty() ? Media::None : Media::Loaded);
}

void Playbin::play() {
  if (source_.isEmpty()) return;
  if (media_ == Media::Ready || media_ == Media::Loading) {
    Start(media_);
    return;
  }
  // Not open (given, stopped, ended or failed): opened afresh. The pipeline plays on the sound
  // sink's own volume, which a new stream takes from the sound server (full, not muted): the
  // pane's are given again first, to the sink chosen for it.
  ChooseSink();
  g_object_set(pipeline_.get(), "volume", volume_ / 100.0, "mute", muted_ ? TRUE : FALSE, nullptr);
  error_.clear();
  Start(Media::Loading);
}

void Playbin::pause() {
  if (state_ != State::Playing || (media_ != Media::Ready && media_ != Media::Loading)) return;
  Update(State::Paused, media_);
  SetPipeline(GST_STATE_PAUSED);
}

void Playbin::stop() {
  if (media_ == Media::Failed || media_ == Media::None) return;
  Close(Media::Loaded);
}

void Playbin::setPosition(qint64 ms) {
  ms = std::clamp<qint64>(ms, 0, duration_ > 0 ? duration_ : ms);
  if (media_ != Media::Ready) {
    // Not open yet, or not yet read far enough to seek: the seek waits for it.
    if (media_ == Media::Loaded || media_ == Media::Loading || media_ == Media::Ended) {
      pendingSeek_ = ms;
      SetPositionShown(ms);
    }
    return;
  }
  const auto flags = static_cast<GstSeekFlags>(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE);
  if (gst_element_seek_simple(pipeline_.get(), GST_FORMAT_TIME, flags, ms * GST_MSECOND)) {
    SetPositionShown(ms);
  }
}

void Playbin::setVolume(int percent) {
  percent = std::clamp(percent, 0, 100);
  if (percent == volume_) return;
  volume_ = percent;
  g_object_set(pipeline_.get(), "volume", volume_ / 100.0, nullptr);
  emit volumeChanged(percent);
}

void Playbin::setMuted(bool muted) {
  if (muted == muted_) return;
  muted_ = muted;
  g_object_set(pipeline_.get(), "mute", muted_ ? TRUE : FALSE, nullptr);
  emit mutedChanged(muted);
}

void Playbin::QueryDuration() {
  gint64 ns = 0;
  if (!gst_element_query_duration(pipeline_.get(), GST_FORMAT_TIME, &ns) || ns < 0) return;
  if (ToMs(ns) == duration_) return;
  duration_ = ToMs(ns);
  emit durationChanged(duration_);
}

void Playbin::QueryPosition() {
  gint64 ns = 0;
  if (gst_element_query_position(pipeline_.get(), GST_FORMAT_TIME, &ns) && ns >= 0) {
    SetPositionShown(ToMs(ns));
  }
  if (duration_ == 0) QueryDuration();
}

void Playbin::SetPositionShown(qint64 ms) {
  if (ms == position_) return;
  position_ = ms;
  emit positionChanged(ms);
}

}  // namespace zorvane
