#pragma once
// Every text of the player pane, in one place: its status texts, the reasons it gives for an
// address it does not play, its controls' and menu's names, and the start-up failure's texts. They
// are Unicode, written as UTF-8 (only Qt and the media framework see them; the start-up failure
// goes through ToAnsi like every failure). A reason the media framework gives comes as it says it.

#include <QString>

namespace zorvane {

// What the status text says.
inline const QString kReady = QStringLiteral("就绪");
inline const QString kConnecting = QStringLiteral("正在连接");
inline const QString kBuffering = QStringLiteral("正在缓冲");
inline const QString kPlaying = QStringLiteral("正在播放");
inline const QString kPaused = QStringLiteral("已暂停");
inline const QString kStopped = QStringLiteral("已停止");
inline const QString kCannotPlay = QStringLiteral("无法播放此地址");
// Between 无法播放此地址 and its reason.
inline const QString kReasonSeparator = QStringLiteral("：");

// The reasons the pane gives itself, for a song's address it will not open.
inline const QString kAddressEmpty = QStringLiteral("地址为空");
inline const QString kAddressInvalid = QStringLiteral("不是有效的网址");
inline const QString kAddressRelative = QStringLiteral("不是完整的网址");
// %1: the address's scheme
inline const QString kAddressNotWeb = QStringLiteral("只播放 http 和 https 网址，不播放 %1: 地址");
inline const QString kAddressNoHost = QStringLiteral("网址里没有主机");
// %1: the scheme of the address the song's server redirected to
inline const QString kRedirectNotWeb =
    QStringLiteral("服务器转向的地址不是 http 或 https 网址（%1:）");
// When the HTTP source stopped following the song's redirects (a loop, or too long a chain)
inline const QString kTooManyRedirects = QStringLiteral("服务器转向的次数过多");
// When the pipeline does not start and no element said why.
inline const QString kCannotStart = QStringLiteral("GStreamer 无法开始播放");
// When the media framework's reason is empty.
inline const QString kNoReason = QStringLiteral("?");

// The controls' and the context menu's names (the buttons' also their tool tips).
inline const QString kPlayName = QStringLiteral("播放");
inline const QString kPauseName = QStringLiteral("暂停");
inline const QString kStopName = QStringLiteral("停止");
inline const QString kMuteName = QStringLiteral("静音");
inline const QString kSeekName = QStringLiteral("播放进度");
inline const QString kVolumeName = QStringLiteral("音量");
inline const QString kTimeName = QStringLiteral("播放时间");
inline const QString kPlayPauseItem = QStringLiteral("播放/暂停");
// The time label: %1 played, %2 the song's length, each as minutes:seconds.
inline const QString kTimeShown = QStringLiteral("%1 / %2");
inline const QString kMinutesSeconds = QStringLiteral("%1:%2");
// The time label's name: %1 what it shows.
inline const QString kTimeLabelName = kTimeName + QStringLiteral(" %1");
// What a screen reader reads with the time label.
inline const QString kTimeDescription = QStringLiteral("已播放 %1，共 %2");

// The start-up failure when no player can be made: kCannotCreate, then why.
inline const QString kCannotCreate = QStringLiteral("播放器无法创建：");
inline const QString kNoPlaybin = QStringLiteral("GStreamer 做不出 playbin");
// %1: the elements missing, joined by kListSeparator; %2: their packages, joined by spaces
inline const QString kElementsMissing = QStringLiteral("缺少 GStreamer 组件 %1，请安装 %2");
inline const QString kListSeparator = QStringLiteral("、");
inline const QString kLoopNotGLib =
    QStringLiteral("Qt 的事件循环不在 GLib 上（设置了 QT_NO_GLIB？），收不到 GStreamer 的消息");
// Followed by GStreamer's reason.
inline const QString kGStreamerCannotStart = QStringLiteral("GStreamer 无法启动：");

}  // namespace zorvane
