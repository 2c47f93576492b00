#pragma once
// The program's own texts that the analysis run hands to the window. They are 8-bit text in code
// page 936 (GBK) like everything else the run touches; the readable text stands beside each. The
// request's failure texts are in FailureTexts.h, the window's own in window/WindowTexts.h, which
// also says where the rest are.

#include <string_view>

namespace zorvane {

// 请输入该相册视频地址！  (the address field is empty)
inline constexpr std::string_view kEmptyAddressNotice =
    "\xc7\xeb\xca\xe4\xc8\xeb\xb8\xc3\xcf\xe0\xb2\xe1\xca\xd3\xc6\xb5\xb5\xd8\xd6\xb7\xa3\xa1";

// Flash地址错误！  (the address does not end in ".swf")
inline constexpr std::string_view kBadAddressNotice =
    "Flash\xb5\xd8\xd6\xb7\xb4\xed\xce\xf3\xa3\xa1";

// 〓〓 歌曲文件地址 〓〓  (title of the song section)
inline constexpr std::string_view kSongSectionTitle =
    "\xa1\xfe\xa1\xfe \xb8\xe8\xc7\xfa\xce\xc4\xbc\xfe\xb5\xd8\xd6\xb7 \xa1\xfe\xa1\xfe";

// 〓〓 图片文件地址 〓〓  (title of the picture section)
inline constexpr std::string_view kPictureSectionTitle =
    "\xa1\xfe\xa1\xfe \xcd\xbc\xc6\xac\xce\xc4\xbc\xfe\xb5\xd8\xd6\xb7 \xa1\xfe\xa1\xfe";

}  // namespace zorvane
