// The request mailbox, the menu's interrupt 0x60 block, kept in a small file
// that only the user can open.
//
// The block is 76 bytes, laid out as the programs that write requests expect
// it before the address the vector points at (the end of the block):
//   0   4 bytes  length of the previous vector's value (QVXINT60 before the
//                menu set it), which follows the block at byte 76
//   4  64 bytes  the mailbox
//  68   8 bytes  the signature "QVXMENU" and a zero byte
// The variable QVXINT60 plays the vector: it names the file while the menu
// runs, and gets its previous value back when the menu ends.
//
// The file is created exclusively with mode 0600 in $XDG_RUNTIME_DIR (when it
// is a directory of ours that no one else may enter), else in a new private
// directory under $TMPDIR or /tmp; it is never opened through a symbolic
// link. It is removed when the menu ends, also at a signal that ends it
// (SIGTERM, SIGHUP, SIGQUIT, a crash); what a menu that was killed outright
// left is removed when the next one starts. A running menu holds a lock
// (flock) on its block, and a menu removes only blocks whose lock it can
// take: a menu in another PID namespace, which kill() cannot see, keeps its
// block.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace qvx::dos {

constexpr size_t kMailboxSize = 64;
constexpr size_t kMailboxOffset = 4;
constexpr size_t kSignatureOffset = 68;
constexpr size_t kMailboxBlockSize = 76;
inline constexpr char kMailboxSignature[8] = {'Q', 'V', 'X', 'M', 'E', 'N', 'U', '\0'};
constexpr const char* kMailboxVariable = "QVXINT60";

// The menu's side.
// Creates the block with the signature in the mailbox and points QVXINT60 at
// it. False (errno set) when no file could be made.
bool installMailbox();
// The 64 bytes of the mailbox; false when there is no block.
bool readMailbox(uint8_t (&mailbox)[kMailboxSize]);
// Makes the mailbox begin with the signature again.
void resetMailbox();
// Writes the whole block back through the menu's own descriptor, keeping
// what the mailbox holds, after a started program has run: one that cut the
// file short (": > $QVXINT60") or wrote over its signature does not break the
// requests of later ones.
void rewriteMailboxBlock();
// Removes the block and gives QVXINT60 its previous value back.
void removeMailbox();
// The host path of the block ("" when there is none).
const std::string& mailboxPath();

// The side of a started program: writes `request` into the mailbox of the
// menu that QVXINT60 names. False, with `error` saying why, when there is no
// menu (no QVXINT60, no such file, not a regular file of this user, or no
// signature) or the request does not fit; the mailbox is then as it was.
bool leaveRequest(const std::string& request, std::string& error);

// A mailbox's text: its bytes up to the first zero byte, at most all 64.
std::string mailboxText(const uint8_t* mailbox, size_t size);

}  // namespace qvx::dos
