#pragma once
// The main window's own texts. Where the program's texts are, and in which form:
//   - 8-bit text in code page 936, shown through FromAnsi (window/text/AnsiText.h): the window's
//     texts here, the run's notices and section titles (analysis/RunTexts.h), and the request's
//     failure texts, plain ASCII (analysis/FailureTexts.h); the readable text stands beside each.
//   - Unicode, written as UTF-8 in the source: the player pane's texts, all in
//     window/player/PlayerTexts.h, which only Qt and the media framework ever see, and the texts
//     Qt translates itself (its zh_CN translations: the context menus, the boxes' 确定).

#include <string_view>

namespace zorvane {

// 宋体  (the window's font face)
inline constexpr std::string_view kWindowFontName = "\xcb\xce\xcc\xe5";
// Flash地址  (Label1)
inline constexpr std::string_view kLabel1Caption = "Flash\xb5\xd8\xd6\xb7";
// 确定  (Button1)
inline constexpr std::string_view kButton1Caption = "\xc8\xb7\xb6\xa8";
// 分析结果  (Memo1's name for a screen reader)
inline constexpr std::string_view kMemo1AccessibleName = "\xb7\xd6\xce\xf6\xbd\xe1\xb9\xfb";
// 提示  (caption of every notice)
inline constexpr std::string_view kNoticeCaption = "\xcc\xe1\xca\xbe";
// The results pane's name after a run that listed its results: 分析结果, a colon, the song
// part, a comma, the picture part (%1: how many).
// ：
inline constexpr std::string_view kOutcomeNameSeparator = "\xa3\xba";
// 找到歌曲 / 没有歌曲
inline constexpr std::string_view kOutcomeSong = "\xd5\xd2\xb5\xbd\xb8\xe8\xc7\xfa";
inline constexpr std::string_view kOutcomeNoSong = "\xc3\xbb\xd3\xd0\xb8\xe8\xc7\xfa";
// ，
inline constexpr std::string_view kOutcomeSeparator = "\xa3\xac";
// %1 张图片 / 没有图片
inline constexpr std::string_view kOutcomePictures = "%1 \xd5\xc5\xcd\xbc\xc6\xac";
inline constexpr std::string_view kOutcomeNoPictures = "\xc3\xbb\xd3\xd0\xcd\xbc\xc6\xac";
// ★  (twenty of them make the results header's third line)
inline constexpr std::string_view kHeaderStar = "\xa1\xef";

inline constexpr std::string_view kApplicationTitle = "Zorvane";
inline constexpr std::string_view kStartupFailureCaption = "Application Error";
// The start-up failure report's text: the failure's kind, the program's name, its text.
inline constexpr std::string_view kStartupFailureText = "Exception %1 in module %2.\n%3";

}  // namespace zorvane
