#pragma once
// The player pane's engine: one GStreamer playbin that plays the pane's songs one after the
// other, its bus watched on GLib's default main context, which Qt's event loop runs (the pane
// lives on the user-interface thread, and so does every call and signal here). It plays sound
// only, through its own PulseAudio sink; the pane turns what it reports into its status text.

#include <QObject>
#include <QString>
#include <QUrl>

#include "GstOwned.h"

class QTimer;

namespace zorvane {

class Playbin : public QObject {
  Q_OBJECT
  // Read by the benchmarks' probe, which also starts a player through play().
  Q_PROPERTY(qint64 position READ position NOTIFY positionChanged)

 public:
  // What the person last asked for (Playing stays while the pipeline connects or buffers).
  enum class State { Stopped, Playing, Paused };
  // How far the song is.
  enum class Media {
    None,     // no song given
    Loaded,   // given (or stopped), not opened
    Loading,  // opening: connecting, reading its head, filling the sink
    Ready,    // opened: it plays, pauses or seeks
    Ended,    // played to its end
    Failed,   // could not be opened or played (errorText() says why)
  };
  Q_ENUM(State)
  Q_ENUM(Media)

  // Makes the pipeline and its sound sink. Throws Failure when GStreamer cannot make them.
  explicit Playbin(QObject* parent = nullptr);
  ~Playbin() override;
  Playbin(const Playbin&) = delete;
  Playbin& operator=(const Playbin&) = delete;

  // Ends what plays and takes url as the song; nothing is opened until play(). Empty: no song.
  // The caller has checked url (only web addresses reach here).
  void setSource(const QUrl& url);

  // Opens the song if it is not open (after a stop, its end or a failure: from its start).
  Q_INVOKABLE void play();
  void pause();
  // Closes the song; play() opens it again from its start.
  void stop();
  // Seeks at once where the song is open; until then the seek waits for it.
  void setPosition(qint64 ms);

  State state() const { return state_; }
  Media media() const { return media_; }
  bool buffering() const { return buffering_ < 100; }
  qint64 position() const { return position_; }
  qint64 duration() const { return duration_; }
  QString errorText() const { return error_; }

  // percent 0..100, linear (50 is half the amplitude); every song plays at it.
  void setVolume(int percent);
  void setMuted(bool muted);

 signals:
  void stateChanged();
  void mediaChanged();
  void positionChanged(qint64 ms);
  void durationChanged(qint64 ms);
  void mutedChanged(bool muted);
  void volumeChanged(int percent);

 private:
  static int OnBusMessage(GstBus* bus, GstMessage* message, void* self);
  void Handle(GstMessage* message);
  void OnAsyncDone();
  void OnBuffering(int percent);
  void Fail(const QString& why);
  // Ends what plays (or was opened) and forgets its position, buffering and waiting seek.
  void Reset();
  // Reset, and media as the song's state, stopped.
  void Close(Media media);
  void Update(State state, Media media);
  // Emits what changed since was and wasMedia, and runs the position's ticker while playing.
  void Tell(State was, Media wasMedia);
  // Takes the pipeline to PLAYING with media as the song's state, then tells of it.
  void Start(Media media);
  void SetPipeline(GstState state);
  void ChooseSink();
  void QueryDuration();
  void QueryPosition();
  void SetPositionShown(qint64 ms);

  // The tests read back what the pipeline was given (window/player/testing/
  // MediaPlayerPaneForTests.h; defined there, in a target that no product target links).
  friend QUrl SourceOf(const Playbin& player);
  friend GstElement* PipelineOf(const Playbin& player);

  GstOwned<GstElement> pipeline_;
  GstOwned<GstBus> bus_;
  GstOwned<GstElement> sink_;
  bool soundServer_ = false;  // sink_ reaches the sound server (else it only keeps time)
  QTimer* ticker_ = nullptr;
  QUrl source_;
  State state_ = State::Stopped;
  Media media_ = Media::None;
  int buffering_ = 100;
  qint64 position_ = 0;
  qint64 duration_ = 0;
  qint64 pendingSeek_ = -1;
  int volume_ = 100;  // what the pane asked for
  bool muted_ = false;
  QString error_;
};

}  // namespace zorvane
