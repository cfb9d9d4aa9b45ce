// Text for a terminal that shows its control characters instead of obeying
// them. A file name or a report line may hold bytes that a terminal takes as
// commands: "ESC ] 2 ; ... BEL" retitles the window, a carriage return or
// backspaces hide what came before, a lone 0x9B starts a control sequence
// on a terminal that reads 8-bit controls. The forms below are for terminal
// output only; what goes to a pipe or a file keeps every byte, as `ls` does.
//
// A control character is one of U+0000 to U+001F, U+007F and U+0080 to
// U+009F; a byte that does not belong to a well-formed UTF-8 sequence counts
// as one too, since a terminal may take it for a C1 control.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace qvx::host {

// The length of the well-formed UTF-8 sequence at `at` (1 to 4), with its
// code point in `codePoint`; 0 when the byte there starts none (a stray
// continuation byte, an overlong form, a surrogate, beyond U+10FFFF, cut
// short).
size_t utf8Sequence(std::string_view text, size_t at, uint32_t& codePoint);

constexpr bool isControlCharacter(uint32_t codePoint) {
  return codePoint < 0x20 || (codePoint >= 0x7F && codePoint <= 0x9F);
}

// Whether `stream` writes to a terminal.
bool isTerminal(FILE* stream);

// A name quoted as `ls` quotes it for a terminal, so that it can be pasted
// back into a shell: a name with no control character stays as it is;
// otherwise the whole name stands in single quotes (a quote in it as '\''),
// and each control character or stray byte as $'\NNN' (octal; \a \b \t \n
// \v \f \r by name). "A\033]2;X\a" becomes 'A'$'\033'']2;X'$'\a'.
std::string quotedName(std::string_view name);

// A line of text with each control character, and each byte that is not
// UTF-8, written as \xNN (one per byte); tabs stay, as they only move the
// cursor on.
std::string visibleLine(std::string_view text);

// `name` as it should go to `stream`: quoted on a terminal, else unchanged.
std::string nameFor(FILE* stream, std::string_view name);
// `text` as it should go to `stream`: visible on a terminal, else unchanged.
std::string lineFor(FILE* stream, std::string_view text);

}  // namespace qvx::host
