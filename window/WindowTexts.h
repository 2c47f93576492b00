#pragma once
// The main window's own texts, stored as 8-bit text in code page 936 like every text of the
// program; the readable text stands beside each.

#include <string_view>

namespace zorvane {

// 宋体  (the window's font face)
inline constexpr std::string_view kWindowFontName = "\xcb\xce\xcc\xe5";
// Flash地址  (Label1)
inline constexpr std::string_view kLabel1Caption = "Flash\xb5\xd8\xd6\xb7";
// 确定  (Button1)
inline constexpr std::string_view kButton1Caption = "\xc8\xb7\xb6\xa8";
// 提示  (caption of every notice)
inline constexpr std::string_view kNoticeCaption = "\xcc\xe1\xca\xbe";
// ★  (twenty of them make the results header's third line)
inline constexpr std::string_view kHeaderStar = "\xa1\xef";

inline constexpr std::string_view kApplicationTitle = "Zorvane";
inline constexpr std::string_view kStartupFailureCaption = "Application Error";

}  // namespace zorvane
