// Code page 437, the PC's character set, as Unicode: how the renderer shows a
// cell, how typed UTF-8 becomes a character code, and how text written as
// UTF-8 (a menu file from a Linux editor) becomes cells.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace qvx::bios {

// The code point the PC shows for each character code (the control range as
// its graphic glyphs; 0 as a blank).
extern const uint16_t kCp437[256];

// Writes the UTF-8 form of character `code` into `out` (room for 3 bytes);
// returns the number of bytes.
size_t cp437ToUtf8(uint8_t code, char* out);

// The character code for a typed code point from 0x80 up, or -1 when code
// page 437 has none.
int cp437FromCodePoint(uint32_t codePoint);

// Whether `bytes` are UTF-8 (well formed: no overlong form, no surrogate,
// nothing past U+10FFFF) and hold at least one multi-byte sequence, so that
// they are taken as UTF-8 rather than code page 437. Plain ASCII is both; it
// reads the same either way.
bool isUtf8Text(std::string_view bytes);

// UTF-8 text as code page 437 cells, one a character: the cell that shows
// it (the control-range glyphs included, "\u263A" as 0x01), else a close
// ASCII stand-in ("-" for a dash, "..." for an ellipsis, the bare letter for
// an accented one code page 437 lacks), else "?". Combining marks, the
// spacing cedilla and a byte order mark fall away; a byte that is no part of
// a character is "?". Only the comma itself becomes a comma.
std::string utf8ToCp437(std::string_view text);

// Code page 437 cells as UTF-8, each as the PC shows it (control codes as
// their glyphs, 0 as a blank), so text of any bytes is safe on a terminal.
std::string cp437ToUtf8Text(std::string_view cells);

}  // namespace qvx::bios
