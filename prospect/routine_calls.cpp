// Calling the routines by name; see routine_calls.h.
#include "prospect/routine_calls.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <system_error>

#include "platform/host/ascii.h"

namespace qvx::prospect {
namespace {

// Turns a routine name and its argument strings into a checked call, driven by one table. readCall
// looks the name up, checks that enough arguments remain, converts those the table marks as
// numbers and reports how many it took, so a caller can start the next call right after them.
// runCall then switches on the routine found and packs the outcome into a CallResult. It needs a
// readCall that returned true: it follows call.info unchecked, and text parameters still point at
// the caller's argument strings, which must live until the call has run.
constexpr ParameterKind T = ParameterKind::text;
constexpr ParameterKind N = ParameterKind::number;

enum class NumberText { ok, notNumber, outOfRange };

// The whole text as a decimal integer: an optional sign, then digits.
NumberText readNumber(const char* text, int32_t& value) {
  std::string_view digits(text);
  // from_chars takes no "+", and after one no "-" may follow.
  if (!digits.empty() && digits[0] == '+') {
    digits.remove_prefix(1);
    if (!digits.empty() && digits[0] == '-') return NumberText::notNumber;
  }
  const char* end = digits.data() + digits.size();
  auto [stop, error] = std::from_chars(digits.data(), end, value);
  // The order sorts the failures: "99999999999" is all digits and falls through to outOfRange, but
  // "99999999999x" stops before the end and is notNumber. An empty text or a lone "+" is an
  // invalid argument.
  if (error == std::errc::invalid_argument || stop != end) return NumberText::notNumber;
  if (error == std::errc::result_out_of_range) return NumberText::outOfRange;
  return NumberText::ok;
}

CallResult setDateCall(const Parameter* p) {
  switch (setDate(p[0].number, p[1].number, p[2].number)) {
    case DateResult::set: return CallResult{false, 0};
    case DateResult::notADate:
      return CallResult{false, 0, "not a date DOS takes (1980-01-01 to 2099-12-31), so the date is unchanged"};
    case DateResult::notKept: {
      // Copied before anything else can run a library call that overwrites errno. A refused date
      // leaves error at 0, so the two failures can be told apart.
      int error = errno;
      return CallResult{false, 0, "date not kept, the package's clock file could not be written", error};
    }
  }
  return CallResult{false, 0};
}

}  // namespace

// The first parameterCount entries of kinds and names must be filled, as readCall reads exactly
// those. hasResult has to agree with what runCall returns for the routine.
const RoutineInfo kRoutines[7] = {
    {Routine::clDial, "CL_DIAL", 1, {T}, {"telephone number"}, false,
     "dials through the serial controller's registers, then hangs the modem up"},
    {Routine::rsetMod, "RSET_MOD", 1, {N}, {"port number"}, true,
     "sets port and modem up through the registers (port 0 is COM1); 0 when the modem answered OK"},
    {Routine::clipDial, "CLIP_DIAL", 1, {T}, {"telephone number"}, false, "as CL_DIAL, through the BIOS services"},
    {Routine::resetMod, "RESET_MOD", 1, {N}, {"port number"}, true, "as RSET_MOD, through the BIOS services"},
    {Routine::setDate, "SETDATE", 3, {N, N, N}, {"year", "month", "day"}, false, "sets the package's date"},
    {Routine::diskSpace, "DISK_SPACE", 1, {N}, {"drive number"}, true,
     "free bytes on the drive (1 A:, 2 B:, 3 C:, ...; 0 the current drive)"},
    {Routine::handles, "HANDLES", 0, {}, {}, true, "enlarges the file handle table to 40 entries"},
};

const RoutineInfo* findRoutine(const char* name) {
  for (const RoutineInfo& r : kRoutines)
    if (host::equalsIgnoringCase(name, r.name)) return &r;
  return nullptr;
}

bool readCall(int count, const char* const* args, int at, RoutineCall& call, int& used, char* message,
              size_t messageSize) {
  used = 0;
  call = RoutineCall{};
  const RoutineInfo* info = at < count ? findRoutine(args[at]) : nullptr;
  if (info == nullptr) {
    std::snprintf(message, messageSize, "unknown routine \"%s\"", at < count ? args[at] : "");
    return false;
  }
  // Everything after the name counts as given, later calls included, so only too few is an error
  // here; a surplus is left for the next call.
  int given = count - at - 1;
  if (given < info->parameterCount) {
    // Each pass appends at the terminator within the space left, giving "year, month, day" for
    // SETDATE; a longer list would be cut, not overrun.
    char names[96] = "";
    for (int i = 0; i < info->parameterCount; ++i)
      std::snprintf(names + std::strlen(names), sizeof names - std::strlen(names), "%s%s", i > 0 ? ", " : "",
                    info->parameterNames[i]);
    std::snprintf(message, messageSize, "%s needs %d parameter%s (%s), %d given", info->name, info->parameterCount,
                  info->parameterCount == 1 ? "" : "s", names, given);
    return false;
  }
  call.info = info;
  for (int i = 0; i < info->parameterCount; ++i) {
    const char* text = args[at + 1 + i];
    call.parameters[i].text = text;
    if (info->kinds[i] == ParameterKind::text) continue;
    switch (readNumber(text, call.parameters[i].number)) {
      case NumberText::ok: break;
      case NumberText::notNumber:
        std::snprintf(message, messageSize, "%s parameter %d (%s) must be a number, not \"%s\"", info->name, i + 1,
                      info->parameterNames[i], text);
        return false;
      case NumberText::outOfRange:
        std::snprintf(message, messageSize, "%s parameter %d (%s) is out of range: %s", info->name, i + 1,
                      info->parameterNames[i], text);
        return false;
    }
  }
  // The name counts too: SETDATE at 0 uses 4, so the next name is at 4. On failure used stays 0.
  used = 1 + info->parameterCount;
  return true;
}

CallResult runCall(Leadbook& book, const RoutineCall& call) {
  const Parameter* p = call.parameters;
  switch (call.info->routine) {
    case Routine::clDial: book.clDial(p[0].text); return CallResult{false, 0};
    case Routine::rsetMod: return CallResult{true, static_cast<uint32_t>(book.rsetMod(p[0].number))};
    case Routine::clipDial: book.clipDial(p[0].text); return CallResult{false, 0};
    case Routine::resetMod: return CallResult{true, static_cast<uint32_t>(book.resetMod(p[0].number))};
    case Routine::setDate: return setDateCall(p);
    case Routine::diskSpace: return CallResult{true, diskSpace(p[0].number)};
    case Routine::handles: return CallResult{true, static_cast<uint32_t>(handles())};
  }
  return CallResult{false, 0};
}

}  // namespace qvx::prospect
