// Lines instead of a painted page; see line_console.h.
#include "platform/bios/line_console.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <langinfo.h>
#include <termios.h>
#include <unistd.h>

#include "platform/bios/cp437.h"
#include "platform/bios/terminal.h"
#include "platform/host/terminal_mode.h"

namespace qvx::bios {

bool terminalTakesLinesOnly() {
  const char* term = std::getenv("TERM");
  return term == nullptr || term[0] == '\0' || std::strcmp(term, "dumb") == 0;
}

TerminalLines::~TerminalLines() {
  if (locale_ != locale_t{}) freelocale(locale_);
}

void TerminalLines::start() {
  if (started_) return;
  started_ = true;
  // The locale of the user's environment, for this console alone: the
  // program's own stays "C", so nothing else changes its reading of bytes.
  locale_ = newlocale(LC_CTYPE_MASK, "", locale_t{});
  if (locale_ == locale_t{}) locale_ = newlocale(LC_CTYPE_MASK, "C", locale_t{});
  const char* codeset = locale_ != locale_t{} ? nl_langinfo_l(CODESET, locale_) : "UTF-8";
  utf8_ = strcasecmp(codeset, "UTF-8") == 0 || strcasecmp(codeset, "utf8") == 0;
  // Not a terminal (a script's pipe): there is no mode to keep.
  (void)host::saveTerminalMode(in_, 0);
}

void TerminalLines::reclaimAfterChild(const VideoPage&) {
  start();
  host::restoreTerminalMode();
  // What was typed while the program ran was the program's, or typed
  // blind: it is not taken for an answer, as the painted menu does not
  // take it for keys. A script's pipe keeps every byte.
  if (isatty(in_)) tcflush(in_, TCIFLUSH);
}

void TerminalLines::shutdown(const VideoPage&) {
  if (started_) host::releaseTerminalMode();
}

std::string TerminalLines::toLocale(std::string_view text) {
  if (utf8_ || locale_ == locale_t{}) return cp437ToUtf8Text(text);
  std::string out;
  const locale_t previous = uselocale(locale_);
  for (char c : text) {
    char bytes[MB_LEN_MAX];
    std::mbstate_t state{};
    const size_t n = wcrtomb(bytes, static_cast<wchar_t>(kCp437[static_cast<uint8_t>(c)]), &state);
    if (n == static_cast<size_t>(-1)) {
      out += '?';
    } else {
      out.append(bytes, n);
    }
  }
  uselocale(previous);
  return out;
}

std::string TerminalLines::fromLocale(std::string_view bytes) {
  if (utf8_ || locale_ == locale_t{}) return utf8ToCp437(bytes);
  std::string cells;
  const locale_t previous = uselocale(locale_);
  std::mbstate_t state{};
  for (size_t i = 0; i < bytes.size();) {
    wchar_t wide = 0;
    size_t n = mbrtowc(&wide, bytes.data() + i, bytes.size() - i, &state);
    if (n == static_cast<size_t>(-1) || n == static_cast<size_t>(-2)) {
      cells += '?';
      state = std::mbstate_t{};
      ++i;
      continue;
    }
    if (n == 0) n = 1;
    i += n;
    const uint32_t codePoint = static_cast<uint32_t>(wide);
    const int cell = codePoint < 0x80 ? static_cast<int>(codePoint) : cp437FromCodePoint(codePoint);
    cells += cell >= 0 ? static_cast<char>(cell) : '?';
  }
  uselocale(previous);
  return cells;
}

void TerminalLines::write(std::string_view text, bool lineEnd) {
  start();
  std::string bytes = toLocale(text);
  if (lineEnd) bytes += '\n';
  writeAll(out_, bytes.data(), bytes.size());
}

void TerminalLines::writeLine(std::string_view text) { write(text, true); }
void TerminalLines::writePrompt(std::string_view text) { write(text, false); }

bool TerminalLines::readAnswer(std::string& answer) {
  start();
  answer.clear();
  if (ended_) return false;
  std::string bytes;
  for (;;) {
    char byte = 0;
    const ssize_t n = read(in_, &byte, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A last line without its line end still counts; then input is over.
      ended_ = true;
      if (bytes.empty()) return false;
      break;
    }
    if (byte == '\n') break;
    bytes += byte;
  }
  if (!bytes.empty() && bytes.back() == '\r') bytes.pop_back();
  answer = fromLocale(bytes);
  return true;
}

void ScriptedLines::writeLine(std::string_view text) {
  shown += text;
  shown += '\n';
}

void ScriptedLines::writePrompt(std::string_view text) { shown += text; }

bool ScriptedLines::readAnswer(std::string& answer) {
  if (beforeRead) beforeRead(reads);
  ++reads;
  answer.clear();
  if (answers_.empty()) {
    ++readsAtEnd;
    return false;
  }
  answer = std::move(answers_.front());
  answers_.pop_front();
  shown += answer + "\n";
  return true;
}

}  // namespace qvx::bios
