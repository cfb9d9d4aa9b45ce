// Code page 437, the PC's character set, as Unicode: how the renderer shows a
// cell and how typed UTF-8 becomes a character code.
#pragma once

#include <cstddef>
#include <cstdint>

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

}  // namespace qvx::bios
