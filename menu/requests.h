// Requests that started programs leave for the menu: the mailbox, or the
// first line of the message file "MENUMSG.QVX", naming the program of a menu
// row and an argument text ("pwl.exe,SMITH"); and the Agent Kits box, in
// which the agent chooses where a "wrapx.exe" request goes.
#pragma once

#include <cstdint>
#include <string>

namespace qvx::menu {

struct MenuSession;
struct MenuTable;

// The request in a mailbox's 64 bytes; false when it holds only the
// signature (no request).
bool mailboxRequest(const uint8_t* mailbox, std::string& request);

// Takes at most one request and runs the row it names. Returns kBackToMenu,
// or the exit code when the row was an exit row.
int takeRequest(MenuSession& session);

// The "wrapx.exe" rule, applied in place (may ask the agent in the Agent
// Kits box).
void rewriteKitRequest(MenuSession& session, std::string& request);

// The Agent Kits choice, in the session's front (the box on the painted
// screen): 0 (" Finale Toolchest "), 1 (" Pitchwel "), or -1 for neither.
int kitChoice(MenuSession& session);

// The first row whose program contains `text` (letter case counts); -1 when
// there is none. An empty text names no row.
int findRowByProgram(const MenuTable& table, const std::string& text);

}  // namespace qvx::menu
