// The converters' waits at the console: the short pause after the
// out-of-memory message and the keypress at the end of a run.
#pragma once

#include <cstdint>

namespace qvx::core {

// Pauses until (count + 5) * 100 / 1000 milliseconds have passed or a key is
// pressed (the key is consumed; keys typed before the call are thrown away).
// Polls, as the original did. Returns (elapsed * 1000 + 50) / 100, or 0 at
// once when the clock cannot be read.
int32_t timedWait(int16_t count);

// Waits for one key at the console (an extended key is read whole).
void waitForKey();

}  // namespace qvx::core
