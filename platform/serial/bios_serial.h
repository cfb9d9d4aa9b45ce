// The BIOS serial port services (interrupt 0x14: initialise, send, receive,
// status) for a port number, done as the PC BIOS does them: through the
// port's address in the BIOS table and the controller's registers
// (serial_ports.h), so a program that mixes them with its own register
// access sees one port.
//
// Send and receive wait for the modem's handshake lines and the line status
// with a time-out. The BIOS counted polling loops for it, about half a second
// on the PCs of the time; here it is 500 ms of the clock (qvx::host::clock()),
// so tests with the fake clock do not wait.
//
// A port number without an address (no such port, or beyond the table)
// answers every service at once with the time-out bit and nothing else set.
#pragma once

#include <cstdint>

#include "platform/serial/serial_ports.h"

namespace qvx::serial {

struct SerialStatus {
  uint8_t line;   // line status register (AH)
  uint8_t modem;  // modem status register (AL)
};

constexpr uint8_t kBiosTimedOut = 0x80;
constexpr int64_t kBiosWaitMs = 500;

// Service 0. The parameter byte: bits 7-5 the speed (110, 150, 300, 600,
// 1200, 2400, 4800, 9600 baud), bits 4-3 the parity (x0 none, 01 odd, 11
// even), bit 2 the stop bits (0 one, 1 two), bits 1-0 the word length (00
// five to 11 eight bits). Interrupts of the controller are turned off.
SerialStatus biosInitialise(SerialPorts& ports, uint16_t port, uint8_t parameter);

// Service 1: raises DTR and RTS, waits for DSR and CTS and an empty transmit
// holding register, then sends `ch`. Returns the line status; with bit 7 set
// a wait timed out and nothing was sent.
uint8_t biosSend(SerialPorts& ports, uint16_t port, uint8_t ch);

// Service 2: raises DTR (RTS off), waits for DSR and a received byte, and
// gives it in `ch`. Returns the line status error bits (1 to 4); bit 7 set
// when a wait timed out (then `ch` is 0).
uint8_t biosReceive(SerialPorts& ports, uint16_t port, uint8_t& ch);

// Service 3.
SerialStatus biosStatus(SerialPorts& ports, uint16_t port);

}  // namespace qvx::serial
