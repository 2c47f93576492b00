#pragma once
// The texts a run leaves in the main window, as the reference windows show them (in UTF-8).

namespace zorvane::bench {

inline constexpr const char* kAddressLabel = "Flash地址";  // shown in bold
inline constexpr const char* kRunButton = "确定";
// The results pane's lines.
inline constexpr const char* kResultLines[] = {
    "Zorvane",
    "★★★★★★★★★★★★★★★★★★★★",
    "〓〓 歌曲文件地址 〓〓",
    "http://127.0.0.1:8080/song.mp3",
    "〓〓 图片文件地址 〓〓",
    "http://127.0.0.1:8080/p_bench/pictures/0001.jpg",
};
inline constexpr const char* kPlayerStatus = "正在播放";
inline constexpr const char* kPlayerTime = "00:01 / 00:04";

}  // namespace zorvane::bench
