// Code page 437 as Unicode; see cp437.h.
#include "platform/bios/cp437.h"

#include <cstring>

namespace qvx::bios {

// One table serves both directions: the index is the character code and the value its code point,
// so output is a lookup and input a search. No value goes past U+FFFF, which is why three bytes of
// UTF-8 are enough for a cell. Codes 0x00 and 0x20 share the blank, so a 0 cell written as UTF-8
// comes back as a space.
const uint16_t kCp437[256] = {
    // 0x00: the PC's glyphs for the control codes (0 shows as a blank)
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
    // 0x20: ASCII
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,
    // 0x80: accented letters and currency
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    // 0xB0: shades, single and double frame pieces, blocks
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    // 0xE0: Greek letters and mathematics
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

size_t cp437ToUtf8(uint8_t code, char* out) {
  unsigned cp = kCp437[code];
  if (cp < 0x80) {
    out[0] = static_cast<char>(cp);
    return 1;
  }
  // Code 0x82 is U+00E9: the top bits give 0xC3 and the low six 0xA9. No terminator is written in
  // any branch; the caller must use the returned length.
  if (cp < 0x800) {
    out[0] = static_cast<char>(0xC0 | (cp >> 6));
    out[1] = static_cast<char>(0x80 | (cp & 0x3F));
    return 2;
  }
  out[0] = static_cast<char>(0xE0 | (cp >> 12));
  out[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
  out[2] = static_cast<char>(0x80 | (cp & 0x3F));
  return 3;
}

int cp437FromCodePoint(uint32_t codePoint) {
  // The search starts at 0x80, so the glyphs of codes 0x01 to 0x1F and 0x7F give -1 here and a
  // typed one cannot turn into a control code. cellFor() adds them for text.
  for (int code = 0x80; code < 256; ++code) {
    if (kCp437[code] == codePoint) return code;
  }
  return -1;
}

namespace {

// The length of the UTF-8 sequence at `p` (at most `left` bytes there) and
// its code point; 0 when it is not well formed.
size_t decodeUtf8(const unsigned char* p, size_t left, uint32_t& cp) {
  // The first byte is read before `left` is looked at, so callers must have at least one byte;
  // both loops below call only while i is inside the text.
  const unsigned char b = p[0];
  if (b < 0x80) {
    cp = b;
    return 1;
  }
  size_t length;
  // Only the second byte needs a narrower range: in E0 80 AF the 80 lies below A0, so the overlong
  // form is refused before its value is built.
  unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
  if (b >= 0xC2 && b <= 0xDF) {
    length = 2;
    cp = b & 0x1Fu;
  } else if (b >= 0xE0 && b <= 0xEF) {
    length = 3;
    cp = b & 0x0Fu;
    if (b == 0xE0) low = 0xA0;   // no overlong form
    if (b == 0xED) high = 0x9F;  // no surrogate
  } else if (b >= 0xF0 && b <= 0xF4) {
    length = 4;
    cp = b & 0x07u;
    if (b == 0xF0) low = 0x90;
    if (b == 0xF4) high = 0x8F;  // nothing past U+10FFFF
  } else {
    return 0;
  }
  // Checked before any continuation byte is read, so a character cut off by the end of the text
  // never reads past it.
  if (left < length) return 0;
  for (size_t i = 1; i < length; ++i) {
    const unsigned char c = p[i];
    if (i == 1 ? (c < low || c > high) : (c < 0x80 || c > 0xBF)) return 0;
    cp = (cp << 6) | (c & 0x3Fu);
  }
  return length;
}

// The bare letters of U+00C0 to U+017F, for those code page 437 lacks.
constexpr char kBareLatin[] =
    "AAAAAAACEEEEIIII"
    "DNOOOOOxOUUUUY?s"
    "aaaaaaaceeeeiiii"
    "dnooooo/ouuuuy?y"
    "AaAaAaCcCcCcCcDdDdEeEeEeEeEeGgGgGgGgHhHhIiIiIiIiIi??JjKkkLlLlLlLlLlNnNnNnnNnOoOoOoOoRrRrRrSsSsSsSsTtTtTtUuUuUuUuUuUuWwYyYZzZzZzs";
// The string is indexed by code point minus 0xC0, so one letter too few or too many would shift
// those after it. A "?" in it means no bare letter.
static_assert(sizeof kBareLatin - 1 == 0x180 - 0xC0);

struct StandIn {
  uint32_t codePoint;
  const char* text;
};
// Consulted last, after the code page and the bare letters. A text may be several characters long,
// so the result can have more cells than the input has characters.
constexpr StandIn kStandIns[] = {
    {0x2010, "-"},   {0x2011, "-"},  {0x2012, "-"},   {0x2013, "-"},  {0x2014, "-"},  {0x2015, "-"},
    {0x2212, "-"},   {0x00AD, "-"},  {0x2018, "'"},   {0x2019, "'"},  {0x201A, "'"},  {0x201B, "'"},
    {0x2032, "'"},   {0x00B4, "'"},  {0x201C, "\""}, {0x201D, "\""}, {0x201E, "\""}, {0x2033, "\""},
    {0x2039, "<"},   {0x203A, ">"},  {0x2026, "..."}, {0x00A9, "(C)"}, {0x00AE, "(R)"}, {0x2122, "TM"},
    {0x20AC, "EUR"}, {0x00A6, "|"},  {0x00B8, ","},   {0x00B9, "1"},  {0x00B3, "3"},  {0x00BE, "3/4"},
    {0x02C6, "^"},   {0x02DC, "~"},  {0x2002, " "},   {0x2003, " "},  {0x2009, " "},  {0x202F, " "},
    {0x2044, "/"},   {0x2030, "%"},  {0x00A8, "\""},
};

// The cell for a code point, the control-range glyphs included (never 0,
// which ends a text).
int cellFor(uint32_t cp) {
  // 0x7F is left out because that cell shows U+2302; the last line maps that code point to it
  // instead.
  if (cp >= 0x20 && cp < 0x7F) return static_cast<int>(cp);
  int code = cp437FromCodePoint(cp);
  if (code >= 0) return code;
  for (int c = 1; c < 0x20; ++c) {
    if (kCp437[c] == cp) return c;
  }
  return cp == kCp437[0x7F] ? 0x7F : -1;
}

}  // namespace

bool isUtf8Text(std::string_view bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  bool multiByte = false;
  for (size_t i = 0; i < bytes.size();) {
    uint32_t cp = 0;
    size_t n = decodeUtf8(p + i, bytes.size() - i, cp);
    // One malformed sequence settles the answer for the whole text, as with a lone 0x82 from a
    // code page 437 file. An empty text is false too.
    if (n == 0) return false;
    multiByte = multiByte || n > 1;
    i += n;
  }
  return multiByte;
}

std::string utf8ToCp437(std::string_view text) {
  std::string cells;
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  for (size_t i = 0; i < text.size();) {
    uint32_t cp = 0;
    size_t n = decodeUtf8(p + i, text.size() - i, cp);
    if (n == 0) {
      cells += '?';
      ++i;
      continue;
    }
    i += n;
    // Taken before cellFor(), so tabs, line ends and even a 0 byte pass through unchanged.
    if (cp < 0x80) {
      cells += static_cast<char>(cp);  // ASCII and the control codes, as a code page 437 file has them
      continue;
    }
    if (cp == 0xFEFF || (cp >= 0x0300 && cp <= 0x036F)) continue;
    int cell = cellFor(cp);
    if (cell > 0) {
      cells += static_cast<char>(cell);
      continue;
    }
    const char* standIn = "?";
    // U+00E3 has no cell; its index 0x23 holds "a". Where the entry is "?", the table below is
    // still tried.
    if (cp >= 0xC0 && cp < 0x180 && kBareLatin[cp - 0xC0] != '?') {
      cells += kBareLatin[cp - 0xC0];
      continue;
    }
    for (const StandIn& s : kStandIns) {
      if (s.codePoint == cp) standIn = s.text;
    }
    cells += standIn;
  }
  return cells;
}

std::string cp437ToUtf8Text(std::string_view cells) {
  std::string text;
  char bytes[3];
  // The bytes are written while the arguments are evaluated, before append() reads them, and the
  // returned length limits the copy to this character.
  for (char c : cells) text.append(bytes, cp437ToUtf8(static_cast<uint8_t>(c), bytes));
  return text;
}

}  // namespace qvx::bios
