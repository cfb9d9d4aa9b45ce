// The serial controller model; see uart.h.
#include "platform/serial/uart.h"

namespace qvx::serial {
namespace {

constexpr uint8_t kIirReceived = 0x04, kIirHoldingEmpty = 0x02, kIirModemStatus = 0x00;
constexpr uint8_t kIerReceived = 0x01, kIerHoldingEmpty = 0x02, kIerModemStatus = 0x08;
constexpr uint8_t kMsrDeltaCts = 0x01, kMsrDeltaDsr = 0x02, kMsrTrailingRi = 0x04, kMsrDeltaDcd = 0x08;

uint16_t divisorFor(uint32_t baud) {
  if (baud == 0) return 12;
  uint32_t d = kUartClock / baud;
  return static_cast<uint16_t>(d < 1 ? 1 : d > 0xFFFF ? 0xFFFF : d);
}

}  // namespace

void Uart::reset(const LineFormat& format) {
  uint8_t lcr = static_cast<uint8_t>((format.dataBits < 5 ? 0 : (format.dataBits - 5) & 3) |
                                     (format.stopBits > 1 ? 0x04 : 0));
  switch (format.parity) {
    case Parity::none: break;
    case Parity::odd: lcr |= 0x08; break;
    case Parity::even: lcr |= 0x18; break;
    case Parity::mark: lcr |= 0x28; break;
    case Parity::space: lcr |= 0x38; break;
  }
  lcr_ = lcr;
  divisor_ = divisorFor(format.baud);
  given_ = format;
  ier_ = mcr_ = scratch_ = 0;
  rbr_ = thr_ = 0;
  rbrFull_ = thrFull_ = threInterrupt_ = false;
  modem_ = deltas_ = 0;
  modemSeen_ = false;
}

LineFormat Uart::format() const {
  LineFormat f;
  f.baud = kUartClock / (divisor_ == 0 ? 0x10000u : divisor_);
  f.dataBits = static_cast<uint8_t>(5 + (lcr_ & 0x03));
  f.stopBits = (lcr_ & 0x04) != 0 ? 2 : 1;
  if ((lcr_ & 0x08) == 0) {
    f.parity = Parity::none;
  } else if ((lcr_ & 0x20) != 0) {
    f.parity = (lcr_ & 0x10) != 0 ? Parity::space : Parity::mark;
  } else {
    f.parity = (lcr_ & 0x10) != 0 ? Parity::even : Parity::odd;
  }
  return f;
}

void Uart::applyFormat() {
  LineFormat f = format();
  if (f == given_) return;
  given_ = f;
  if (line_ != nullptr) line_->configure(f);
}

bool Uart::fetch() {
  if (rbrFull_) return true;
  if ((mcr_ & kMcrLoop) != 0 || line_ == nullptr) return false;
  int byte = line_->receive();
  if (byte < 0) return false;
  rbr_ = static_cast<uint8_t>(byte);
  rbrFull_ = true;
  return true;
}

void Uart::sendHolding() {
  if (!thrFull_) return;
  if (line_ == nullptr) {
    thrFull_ = false;  // shifted out into nothing
  } else if (line_->transmit(thr_)) {
    thrFull_ = false;
    ++bytesSent_;
  } else {
    return;
  }
  threInterrupt_ = true;
}

uint8_t Uart::loopLines() const {
  return static_cast<uint8_t>(((mcr_ & kMcrRts) != 0 ? kLineCts : 0) | ((mcr_ & kMcrDtr) != 0 ? kLineDsr : 0) |
                              ((mcr_ & kMcrOut1) != 0 ? kLineRi : 0) | ((mcr_ & kMcrOut2) != 0 ? kLineDcd : 0));
}

// Looks at the status lines and keeps what changed since the register was
// last read (the device is only asked when a program looks).
uint8_t Uart::sampleModem() {
  uint8_t now = (mcr_ & kMcrLoop) != 0 ? loopLines() : line_ != nullptr ? line_->modemLines() : 0;
  if (modemSeen_) {
    uint8_t changed = static_cast<uint8_t>(now ^ modem_);
    if (changed & kLineCts) deltas_ |= kMsrDeltaCts;
    if (changed & kLineDsr) deltas_ |= kMsrDeltaDsr;
    if ((modem_ & kLineRi) != 0 && (now & kLineRi) == 0) deltas_ |= kMsrTrailingRi;
    if (changed & kLineDcd) deltas_ |= kMsrDeltaDcd;
  }
  modem_ = now;
  modemSeen_ = true;
  return deltas_;
}

uint8_t Uart::lineStatus() {
  sendHolding();
  uint8_t lsr = fetch() ? kLsrDataReady : 0;
  if ((mcr_ & kMcrLoop) != 0 || line_ == nullptr) return lsr | kLsrHoldingEmpty | kLsrTransmitterEmpty;
  if (!thrFull_ && line_->transmitReady()) {
    lsr |= kLsrHoldingEmpty;
    if (line_->transmitIdle()) lsr |= kLsrTransmitterEmpty;
  }
  return lsr;
}

uint8_t Uart::read(uint16_t offset) {
  bool dlab = (lcr_ & kLcrDlab) != 0;
  switch (offset & 7) {
    case kRegData:
      if (dlab) return static_cast<uint8_t>(divisor_ & 0xFF);
      fetch();
      rbrFull_ = false;
      return rbr_;
    case kRegInterruptEnable:
      return dlab ? static_cast<uint8_t>(divisor_ >> 8) : ier_;
    case kRegInterruptId:
      // Highest priority first; the line status one (6) never comes, as no
      // line errors are reported. A standard controller never sets bits 3
      // to 7 here (no FIFO, so no time-out or FIFO bits).
      sendHolding();
      if ((ier_ & kIerReceived) != 0 && fetch()) return kIirReceived;
      if ((ier_ & kIerHoldingEmpty) != 0 && threInterrupt_ && !thrFull_) {
        threInterrupt_ = false;  // reading the register clears this one
        return kIirHoldingEmpty;
      }
      if ((ier_ & kIerModemStatus) != 0 && sampleModem() != 0) return kIirModemStatus;
      return kIirNone;
    case kRegLineControl:
      return lcr_;
    case kRegModemControl:
      return mcr_;
    case kRegLineStatus:
      return lineStatus();
    case kRegModemStatus: {
      sampleModem();
      uint8_t msr = static_cast<uint8_t>(modem_ | deltas_);
      deltas_ = 0;
      return msr;
    }
    default:
      return scratch_;
  }
}

void Uart::write(uint16_t offset, uint8_t value) {
  bool dlab = (lcr_ & kLcrDlab) != 0;
  switch (offset & 7) {
    case kRegData:
      if (dlab) {
        divisor_ = static_cast<uint16_t>((divisor_ & 0xFF00) | value);
      } else if ((mcr_ & kMcrLoop) != 0) {
        rbr_ = value;  // the transmitter feeds the receiver
        rbrFull_ = true;
        threInterrupt_ = true;
      } else {
        // A byte written while the register is still full replaces the one
        // waiting, as on the chip when a program does not wait for it.
        sendHolding();
        thr_ = value;
        thrFull_ = true;
        threInterrupt_ = false;
        sendHolding();
      }
      return;
    case kRegInterruptEnable:
      if (dlab) {
        divisor_ = static_cast<uint16_t>((divisor_ & 0x00FF) | (value << 8));
      } else {
        if ((value & kIerHoldingEmpty) != 0 && (ier_ & kIerHoldingEmpty) == 0 && !thrFull_) threInterrupt_ = true;
        ier_ = value & 0x0F;
      }
      return;
    case kRegInterruptId:
      return;  // the FIFO control register of later chips; nothing here
    case kRegLineControl: {
      uint8_t old = lcr_;
      lcr_ = value;
      if (((old ^ value) & kLcrBreak) != 0 && line_ != nullptr) line_->setBreak((value & kLcrBreak) != 0);
      if ((value & kLcrDlab) == 0) applyFormat();
      return;
    }
    case kRegModemControl:
      mcr_ = value & 0x1F;
      if (line_ != nullptr) {
        // In loopback the chip holds its outputs inactive.
        bool loop = (mcr_ & kMcrLoop) != 0;
        line_->setModemControl(!loop && (mcr_ & kMcrDtr) != 0, !loop && (mcr_ & kMcrRts) != 0);
      }
      return;
    case kRegLineStatus:
    case kRegModemStatus:
      return;  // factory test writes; nothing to model
    default:
      scratch_ = value;
      return;
  }
}

}  // namespace qvx::serial
