/*
 * Turns register accesses into traffic on a SerialLine and derives the interrupt state from what
 * is queued. Received bytes pass from the line to staging_, then rx_, then the RBR read; sent
 * bytes pass from THR through tx_ to the line. service() moves both directions and samples the
 * modem inputs, but RBR and LSR reads also refill and a THR write tries to send at once, so a
 * polling client makes progress too. Register reads can change state: IIR, LSR and MSR clear
 * conditions they report.
 */
#include "platform/pc/Uart.h"

#include <algorithm>

namespace platform {

namespace {
constexpr std::uint8_t lsrDataReady = 0x01, lsrOverrun = 0x02, lsrThre = 0x20, lsrTemt = 0x40;
constexpr std::uint8_t mcrDtr = 0x01, mcrRts = 0x02, mcrOut2 = 0x08;
} // namespace

Uart::Uart(UartKind kind) : kind_(kind) {}

void Uart::attach(SerialLine* line) {
    line_ = line;
    lineOpen_ = false;
    if (line_) {
        // MCR writes pass on only changes, so a newly attached line must be told the current DTR
        // and RTS here.
        line_->setControl((mcr_ & mcrDtr) != 0, (mcr_ & mcrRts) != 0);
        // A divisor of 0 would divide by zero; 12 gives 9600.
        if (divisor() != 0) line_->setRate(115200u / divisor());
    }
}

void Uart::setLineOpen(bool open) {
    lineOpen_ = open && line_;
    if (lineOpen_) sampleStatus();
}

std::size_t Uart::trigger() const {
    static constexpr std::size_t levels[] = {1, 4, 8, 14};
    // The top two FCR bits pick the level: C1h gives index 3, so 14 bytes.
    return levels[(fcr_ >> 6) & 3];
}

void Uart::refill() {
    while (rx_.size() < capacity()) {
        // One read may stage 256 bytes while rx_ holds 1 or 16. Staged bytes are still delivered
        // after the line closes; only a new read needs it open.
        if (stagingPos_ == stagingLen_) {
            if (!lineOpen()) return;
            stagingPos_ = 0;
            stagingLen_ = line_->read(staging_.data(), staging_.size());
            if (stagingLen_ == 0) return;
        }
        rx_.push_back(staging_[stagingPos_++]);
    }
}

bool Uart::pushTx() {
    if (tx_.empty()) return false;
    std::size_t before = tx_.size();
    if (!lineOpen()) {
        tx_.clear(); // nobody on the wire: the bits go nowhere
    } else {
        std::uint8_t run[16];
        std::size_t n = std::min(tx_.size(), sizeof run);
        std::copy_n(tx_.begin(), n, run);
        std::size_t put = line_->write(run, n);
        // The line may take only part of the run; the rest keeps its order at the front for the
        // next attempt.
        tx_.erase(tx_.begin(), tx_.begin() + static_cast<std::ptrdiff_t>(std::min(put, n)));
    }
    // tx_ was not empty on entry, so this marks the moment it became empty and raises the
    // interrupt once.
    if (tx_.empty()) threPending_ = true;
    return tx_.size() != before;
}

bool Uart::sampleStatus() {
    // A closed line counts as a default ModemStatus, so closing latches deltas for the inputs that
    // differ from it.
    ModemStatus now = lineOpen() ? line_->status() : ModemStatus{};
    if (now == status_) return false;
    if (now.cts != status_.cts) msrDelta_ |= 0x01;
    if (now.dsr != status_.dsr) msrDelta_ |= 0x02;
    if (status_.ri && !now.ri) msrDelta_ |= 0x04; // trailing edge of ring
    if (now.dcd != status_.dcd) msrDelta_ |= 0x08;
    status_ = now;
    return true;
}

bool Uart::service() {
    bool changed = sampleStatus();
    // pushTx() stands on the left so that it runs even when the status has already changed.
    changed = pushTx() || changed;
    std::size_t before = rx_.size();
    refill();
    return changed || rx_.size() != before;
}

std::uint8_t Uart::iir() {
    std::uint8_t fifoBits = 0;
    if (fifoOn_) fifoBits = kind_ == UartKind::Ns16550A ? 0xC0 : 0x80;
    if ((ier_ & 0x04) && overrun_) return fifoBits | 0x06;
    if ((ier_ & 0x01) && !rx_.empty()) {
        // No timer is kept: fewer bytes than the trigger level are reported as a time-out at once,
        // so a short tail is not held back. With a trigger of 8 and 3 bytes queued, IIR reads CCh.
        bool belowTrigger = kind_ == UartKind::Ns16550A && fifoOn_ && rx_.size() < trigger();
        return fifoBits | (belowTrigger ? 0x0C : 0x04); // 0Ch: character time-out
    }
    if ((ier_ & 0x02) && threPending_) {
        threPending_ = false; // reading IIR that reports it clears it
        return fifoBits | 0x02;
    }
    if ((ier_ & 0x08) && msrDelta_) return fifoBits | 0x00;
    return fifoBits | 0x01;
}

bool Uart::interruptPending() const {
    if (!(mcr_ & mcrOut2)) return false;
    // Unlike iir(), this leaves threPending_ set, so it may be asked repeatedly.
    return ((ier_ & 0x01) && !rx_.empty()) || ((ier_ & 0x02) && threPending_) ||
           ((ier_ & 0x04) && overrun_) || ((ier_ & 0x08) && msrDelta_);
}

std::uint8_t Uart::read(int reg) {
    bool dlab = (lcr_ & 0x80) != 0;
    switch (reg & 7) {
    case RBR:
        if (dlab) return dll_;
        if (!rx_.empty()) {
            // Reading with nothing queued returns the last byte again.
            lastRbr_ = rx_.front();
            rx_.pop_front();
        }
        refill();
        return lastRbr_;
    case IER:
        return dlab ? dlm_ : ier_;
    case IIR:
        return iir();
    case LCR:
        return lcr_;
    case MCR:
        return mcr_;
    case LSR: {
        refill();
        std::uint8_t lsr = 0;
        if (!rx_.empty()) lsr |= lsrDataReady;
        if (overrun_) lsr |= lsrOverrun;
        // No shift register is modelled, so both transmitter bits follow tx_ together.
        if (tx_.empty()) lsr |= lsrThre | lsrTemt;
        overrun_ = false; // error bits clear on read
        return lsr;
    }
    case MSR: {
        std::uint8_t msr = msrDelta_;
        if (status_.cts) msr |= 0x10;
        if (status_.dsr) msr |= 0x20;
        if (status_.ri) msr |= 0x40;
        if (status_.dcd) msr |= 0x80;
        msrDelta_ = 0;
        return msr;
    }
    case SCR:
        return kind_ == UartKind::Ins8250 ? 0xFF : scr_;
    }
    return 0xFF;
}

void Uart::write(int reg, std::uint8_t value) {
    bool dlab = (lcr_ & 0x80) != 0;
    switch (reg & 7) {
    case THR:
        if (dlab) {
            dll_ = value;
            // Either half of the divisor updates the rate, so the full value takes effect
            // whichever is written last.
            if (line_ && divisor() != 0) line_->setRate(115200u / divisor());
            return;
        }
        // Cleared before pushTx(), which sets it again if the byte leaves at once; the other order
        // would lose that interrupt.
        threPending_ = false;
        if (tx_.size() < capacity())
            tx_.push_back(value);
        else
            overrun_ = true; // the byte is lost, as on the chip
        pushTx();
        return;
    case IER:
        if (dlab) {
            dlm_ = value;
            if (line_ && divisor() != 0) line_->setRate(115200u / divisor());
            return;
        }
        // Enabling this interrupt while the transmitter is idle raises it immediately, which lets
        // a driver start sending from its handler.
        if ((value & 0x02) && !(ier_ & 0x02) && tx_.empty()) threPending_ = true;
        ier_ = value & 0x0F;
        return;
    case FCR:
        if (kind_ == UartKind::Ins8250 || kind_ == UartKind::Ns16450) return;
        fcr_ = value;
        if (((value & 0x01) != 0) != fifoOn_) {
            // Switching the FIFOs on or off empties them.
            rx_.clear();
            tx_.clear();
            fifoOn_ = (value & 0x01) != 0;
        }
        if (!fifoOn_) return;
        // Bytes still in staging_ survive this and arrive with the next refill.
        if (value & 0x02) rx_.clear();
        if (value & 0x04) tx_.clear();
        return;
    case LCR:
        lcr_ = value;
        return;
    case MCR: {
        std::uint8_t before = mcr_;
        mcr_ = value & 0x1F;
        if (line_ && ((before ^ mcr_) & (mcrDtr | mcrRts)))
            line_->setControl((mcr_ & mcrDtr) != 0, (mcr_ & mcrRts) != 0);
        return;
    }
    case LSR:
    case MSR:
        return; // read-only in practice
    case SCR:
        scr_ = value;
        return;
    }
}

} // namespace platform
