#pragma once
// The edge between 8-bit text (code page 936 bytes, what the run and the scanner work with) and
// the Unicode text that Qt shows and edits. Nothing else converts.

#include <QString>
#include <string>
#include <string_view>

namespace zorvane {

// Decodes code page 936 bytes; bytes that are invalid there become U+FFFD, no failure.
QString FromAnsi(std::string_view text);
// Encodes to code page 936; characters it cannot hold become '?', as the system does.
std::string ToAnsi(const QString& text);
// Throws Failure when the Qt build has no GBK codec (Qt without ICU).
void RequireAnsiCodec();

}  // namespace zorvane
