// Visible control characters for terminal output; see visible_text.h.
#include "platform/host/visible_text.h"

#include <unistd.h>

namespace qvx::host {
namespace {

// Text is walked one UTF-8 character at a time, and control characters and stray bytes are
// rewritten as printable ASCII. utf8Sequence checks and decodes a sequence; nextCharacter turns
// its answer into a step of at least one byte and a flag, so the loops built on it always reach
// the end. nameFor and lineFor ask isTerminal whether to use the rewritten form or a plain copy.
// Nothing is kept between calls.
bool isContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// The next character at `at`: its length, and whether it is to be shown
// escaped (a control character or a stray byte, which is one byte long).
size_t nextCharacter(std::string_view text, size_t at, bool& special) {
  uint32_t codePoint = 0;
  size_t n = utf8Sequence(text, at, codePoint);
  if (n == 0) {
    special = true;
    return 1;
  }
  // A control character can be two bytes long: C2 9B decodes to U+009B, giving special with a
  // length of 2, so callers escape n bytes and not just one.
  special = isControlCharacter(codePoint);
  return n;
}

bool needsQuoting(std::string_view text) {
  bool special = false;
  for (size_t at = 0; at < text.size();) {
    at += nextCharacter(text, at, special);
    if (special) return true;
  }
  return false;
}

void appendOctal(std::string& out, unsigned char c) {
  switch (c) {
    case '\a': out += "\\a"; return;
    case '\b': out += "\\b"; return;
    case '\t': out += "\\t"; return;
    case '\n': out += "\\n"; return;
    case '\v': out += "\\v"; return;
    case '\f': out += "\\f"; return;
    case '\r': out += "\\r"; return;
    default: break;
  }
  // Three digits are written even for small values, so a digit that follows in the name cannot
  // join the escape: 0x1B gives \033.
  out += '\\';
  out += static_cast<char>('0' + (c >> 6));
  out += static_cast<char>('0' + ((c >> 3) & 7));
  out += static_cast<char>('0' + (c & 7));
}

}  // namespace

size_t utf8Sequence(std::string_view text, size_t at, uint32_t& codePoint) {
  if (at >= text.size()) return 0;
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  if (lead < 0x80) {
    codePoint = lead;
    return 1;
  }
  size_t length;
  uint32_t value, least;
  // C0 and C1 could only begin overlong forms, and F5 upwards would pass U+10FFFF, so these leads
  // are refused along with bare continuation bytes.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, value = lead & 0x1Fu, least = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, value = lead & 0x0Fu, least = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, value = lead & 0x07u, least = 0x10000;
  } else {
    return 0;
  }
  // The subtraction cannot wrap, since at is already known to be below the size.
  if (text.size() - at < length) return 0;
  for (size_t i = 1; i < length; ++i) {
    if (!isContinuation(byte(at + i))) return 0;
    value = (value << 6) | (byte(at + i) & 0x3Fu);
  }
  // E0 80 AF decodes to 0x2F, below its least of 0x800, and is refused as overlong; ED A0 80 gives
  // the surrogate 0xD800. codePoint is left untouched on failure.
  if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
  codePoint = value;
  return length;
}

bool isTerminal(FILE* stream) {
  int fd = stream != nullptr ? fileno(stream) : -1;
  return fd >= 0 && isatty(fd) == 1;
}

std::string quotedName(std::string_view name) {
  if (!needsQuoting(name)) return std::string(name);
  std::string out;
  bool inQuotes = false, inEscapes = false;
  bool special = false;
  for (size_t at = 0; at < name.size();) {
    size_t n = nextCharacter(name, at, special);
    if (special) {
      // At most one kind of quoting is open at a time; the old one is closed before the other
      // opens, and neighbours of the same kind share one pair.
      if (inQuotes) out += '\'', inQuotes = false;
      if (!inEscapes) out += "$'", inEscapes = true;
      for (size_t i = 0; i < n; ++i) appendOctal(out, static_cast<unsigned char>(name[at + i]));
    } else {
      if (inEscapes) out += '\'', inEscapes = false;
      if (!inQuotes) out += '\'', inQuotes = true;
      if (name[at] == '\'') {
        // This closes the quotes, adds an escaped quote and opens them again, so inQuotes stays
        // true.
        out += "'\\''";
      } else {
        out.append(name.substr(at, n));
      }
    }
    at += n;
  }
  if (inQuotes || inEscapes) out += '\'';
  return out;
}

std::string visibleLine(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size());
  bool special = false;
  for (size_t at = 0; at < text.size();) {
    size_t n = nextCharacter(text, at, special);
    // A tab is flagged special like other controls and has to be let through by name.
    if (!special || text[at] == '\t') {
      out.append(text.substr(at, n));
    } else {
      for (size_t i = 0; i < n; ++i) {
        const auto c = static_cast<unsigned char>(text[at + i]);
        out += "\\x";
        out += kHex[c >> 4];
        out += kHex[c & 15];
      }
    }
    at += n;
  }
  return out;
}

std::string nameFor(FILE* stream, std::string_view name) {
  return isTerminal(stream) ? quotedName(name) : std::string(name);
}

std::string lineFor(FILE* stream, std::string_view text) {
  return isTerminal(stream) ? visibleLine(text) : std::string(text);
}

}  // namespace qvx::host
