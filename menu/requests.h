// Requests that started programs leave for the menu: the mailbox, or the
// first line of the message file "MENUMSG.QVX", naming the program of a menu
// row and an argument text ("pwl.exe,SMITH").
#pragma once

#include <cstdint>
#include <string>

namespace qvx::menu {

// The request in a mailbox's 64 bytes; false when it holds only the
// signature (no request).
bool mailboxRequest(const uint8_t* mailbox, std::string& request);

// Takes at most one request and runs the row it names. Returns kBackToMenu,
// or the exit code when the row was an exit row.
int takeRequest();

// The "wrapx.exe" rule, applied in place (may ask the agent in the Agent
// Kits box).
void rewriteKitRequest(std::string& request);

// The first row whose program contains `text` (letter case counts); -1 when
// there is none. An empty text names no row.
int findRowByProgram(const std::string& text);

}  // namespace qvx::menu
