#pragma once
// The one edge between 8-bit text (code page 936 bytes, what the run, the scanner and the
// program's own texts are made of) and the Unicode text that Qt shows and edits.

#include <QString>
#include <string>
#include <string_view>

namespace zorvane {

// Decodes code page 936 bytes. A byte sequence that is invalid there, a lead byte at the very end
// included, becomes U+FFFD; decoding never fails.
QString FromAnsi(std::string_view text);
// Encodes to code page 936; a character it cannot hold becomes '?', as Windows' conversion does.
std::string ToAnsi(const QString& text);
// Throws Failure when the C library has no code page 936 converter (glibc's GBK module). Called
// once, at start-up, before any text is converted.
void RequireAnsiCodec();

}  // namespace zorvane
