/*
 * Runs the UARTs by interrupt, with bytes buffered in rings that the resident driver supplies. A
 * writer fills the transmit ring and kicks the UART if the ring was empty; transmitter interrupts
 * then take more until it runs dry. Received bytes go from the UART into the receive ring, and a
 * full ring switches the receive interrupt off until a reader calls resumeReceive. A port has to
 * be set up with ser_setport and started with ser_init before use, and both starting and stopping
 * involve the resident driver as well as this code.
 */
#include "comms/Pserial.h"

#include "comms/Clist.h"
#include "comms/ErrorOutput.h"
#include "platform/core/Clock.h"

#include <cstdint>

using platform::inp;
using platform::outp;

namespace {

// The shadow flag starts at 1, meaning interrupts are on; with 0, ser_disable would return early
// and no section would be protected.
PserialState state = {{{}, 1, 0, 0, 0, 0}, 0, 0, 0};
PserialIrqData& irqData = state.irq;

// Some registers share an offset: 0 is RBR when read and THR when written, 2 is IIR when read and
// FCR when written.
constexpr int RBR = 0, THR = 0, IER = 1, IIR = 2, FCR = 2, LCR = 3, MCR = 4, LSR = 5, MSR = 6,
              SCR = 7;
constexpr std::uint16_t picCommand = 0x20, picMask = 0x21;

// Sizes of the two code blocks the lock calls name, and of the data block, as traced.
constexpr long ringCodeSize = 912, interruptCodeSize = 2384, dataBlockSize = 172;

bool badIndex(int port) {
    return port < 0 || port >= 4;
}

// Guards the ring operations: rx and tx are set by p_ser_init, so a port that never started must
// not get past here.
UartPort* runningPort(int port) {
    if (badIndex(port)) return nullptr;
    UartPort* p = &irqData.ports[port];
    return (p->flags & PORT_RUNNING) ? p : nullptr;
}

std::uint16_t reg(const UartPort* p, int r) {
    return static_cast<std::uint16_t>(p->base + r);
}

// 0 for a speed that gives no usable divisor (0, negative, or above 115200).
std::int32_t divisorFor(std::int32_t speed) {
    // The division truncates: 9600 gives 12, 115200 gives 1, and 50000 gives 2, which really runs
    // the line at 57600.
    return speed > 0 ? 115200 / speed : 0;
}

// With interrupts disabled; leaves DLAB clear and the line at 8 data bits, no parity, 1 stop.
void setDivisor(const UartPort* p, std::int32_t divisor) {
    // Bit 0x80 of LCR (DLAB) turns offsets 0 and 1 into the divisor latch, so the writes below do
    // not reach THR or IER. For 300 baud the divisor 384 goes out as 0x80, then 0x01. An interrupt
    // in between would read the latch as received data.
    outp(reg(p, LCR), inp(reg(p, LCR)) | 0x80);
    outp(reg(p, RBR), static_cast<std::uint8_t>(divisor & 0xFF));
    outp(reg(p, IER), static_cast<std::uint8_t>((divisor >> 8) & 0xFF));
    outp(reg(p, LCR), 0x03);
}

// With interrupts disabled, after taking from the receive ring: a full ring switched it off.
void resumeReceive(const UartPort* p) {
    outp(reg(p, IER), inp(reg(p, IER)) | 0x01);
}

// INT pmint with the registers set; AX back, or -1 without a driver.
int residentCall(platform::Regs& r) {
    if (state.pmint == 0) return -1;
    platform::int86(state.pmint, r);
    return r.ax;
}

bool ringHasRoom(const SerialRing* r) {
    return r->count < r->size;
}

// --- interrupt code ---------------------------------------------------------------------------

void receive(UartPort* p) {
    while (ringHasRoom(p->rx) && (inp(reg(p, LSR)) & 0x01)) {
        outp(reg(p, LCR), inp(reg(p, LCR)) & 0x7F);
        ring_putc(p->rx, inp(reg(p, RBR)));
        ++irqData.rcnt;
    }
    // An unread byte keeps the receive condition pending, so with the interrupt left on
    // serviceLoop would never find the IIR idle.
    if (!ringHasRoom(p->rx)) // the rest waits in the UART until the ring has room
        outp(reg(p, IER), inp(reg(p, IER)) & ~0x01);
}

// The bits of `want` match the LSR: 0x01 for a received byte, 0x20 for an empty transmitter. The
// loop runs while a wanted condition holds, and takes received bytes between bursts so that
// sending does not hold them up.
void transmit(UartPort* p) {
    int want = (ringHasRoom(p->rx) ? 0x01 : 0) | (p->tx->count ? 0x20 : 0);
    int lsr;
    while (want & (lsr = inp(reg(p, LSR)))) {
        if (want & lsr & 0x01) {
            receive(p);
            if (!ringHasRoom(p->rx)) want &= ~0x01;
        }
        if (want & lsr & 0x20) {
            outp(reg(p, LCR), inp(reg(p, LCR)) & 0x7F);
            // An empty 16550A FIFO holds 16 bytes, so 14 fit without another status check; other
            // UARTs take one. With 30 bytes queued, the bursts are 14, 14 and 2.
            int burst = (p->flags & PORT_FIFO) ? 14 : 1;
            for (int i = 0; i < burst && p->tx->count; ++i) {
                outp(reg(p, THR), static_cast<std::uint8_t>(ring_getc(p->tx)));
                ++irqData.tcnt;
            }
            // With nothing left to send, the transmitter interrupt goes off; kick reads that bit
            // to tell an idle sender from a busy one.
            if (!p->tx->count) {
                want &= ~0x20;
                outp(reg(p, IER), inp(reg(p, IER)) & ~0x02);
            }
        }
    }
}

void kick(UartPort* p) {
    int did = ser_disable();
    int ier = inp(reg(p, IER));
    // If the transmitter interrupt is already on, the next one will collect the new bytes;
    // otherwise the first burst has to be sent from here.
    if (!(ier & 0x02)) {
        outp(reg(p, IER), static_cast<std::uint8_t>(ier | 0x02));
        transmit(p);
    }
    ser_restore(did);
}

void serviceLoop(UartPort* p) {
    ++irqData.icnt;
    for (;;) {
        int iir = inp(reg(p, IIR));
        if (iir & 0x01) break;
        // The mask folds the FIFO's character time-out into the receive case: an IIR of 0xCC
        // shifts to 0x66 and leaves 2, as 0xC4 does.
        switch ((iir >> 1) & 0x03) {
        case 0: {
            int msr = inp(reg(p, MSR));
            if ((msr & 0x11) == 0x11) ++irqData.ccnt;
            break;
        }
        case 1:
            transmit(p);
            break;
        case 2: {
            receive(p);
            int ier = inp(reg(p, IER));
            if (ier & 0x02) { // re-arm a transmitter-empty condition that is already there
                outp(reg(p, IER), static_cast<std::uint8_t>(ier & ~0x02));
                outp(reg(p, IER), static_cast<std::uint8_t>(ier));
            }
            break;
        }
        case 3:
            // Reading the LSR clears the line-status condition; its value is not used.
            inp(reg(p, LSR));
            break;
        }
    }
}

void handle(int port) {
    UartPort* p = &irqData.ports[port];
    std::uint8_t bit = static_cast<std::uint8_t>(1 << p->irq);
    // The line is masked before the end-of-interrupt command, which frees the controller to
    // deliver more; without the mask this port's handler could be entered again while still at
    // work.
    outp(picMask, inp(picMask) | bit);
    outp(picCommand, 0x20);
    serviceLoop(p);
    outp(picMask, inp(picMask) & ~bit);
}

void handler0() {
    handle(0);
}
void handler1() {
    handle(1);
}
void handler2() {
    handle(2);
}
void handler3() {
    handle(3);
}
// Handlers take no argument, so each port has its own entry to supply its index.
constexpr platform::InterruptHandler handlers[4] = {handler0, handler1, handler2, handler3};

// --- locking ----------------------------------------------------------------------------------

struct Region {
    std::uint32_t linear;
    std::uint32_t size;
};

std::uint32_t addressOf(const void* p) {
    return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(p));
}

Region regions[3];

void computeRegions() {
    regions[0] = {static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(&ring_getc)),
                  static_cast<std::uint32_t>(ringCodeSize)};
    regions[1] = {static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(&handle)),
                  static_cast<std::uint32_t>(interruptCodeSize)};
    regions[2] = {addressOf(&irqData), static_cast<std::uint32_t>(sizeof irqData)};
}

// Calls DPMI function 0600h to lock or 0601h to unlock, with the address in BX:CX and the size in
// SI:DI; 0x00123456 splits into 0x0012 and 0x3456. A failure is only traced, so the caller carries
// on.
void dpmiRegions(std::uint16_t function, const char* failure) {
    computeRegions();
    for (const Region& r : regions) {
        platform::Regs regs;
        regs.ax = function;
        regs.bx = static_cast<std::uint16_t>(r.linear >> 16);
        regs.cx = static_cast<std::uint16_t>(r.linear & 0xFFFF);
        regs.si = static_cast<std::uint16_t>(r.size >> 16);
        regs.di = static_cast<std::uint16_t>(r.size & 0xFFFF);
        platform::int86(0x31, regs);
        if (regs.carry)
            commsTrace(failure, static_cast<unsigned long>(r.linear),
                       static_cast<unsigned long>(r.size));
    }
}

// A ring the resident driver names, if it lies wholly in conventional memory.
SerialRing* ringAt(std::uint16_t segment, std::uint16_t offset) {
    std::uint32_t linear = platform::linearAddress(segment, offset);
    std::uint8_t* header = platform::linearPointer(linear, sizeof(SerialRing));
    if (!header) return nullptr;
    SerialRing* ring = reinterpret_cast<SerialRing*>(header);
    // The size can be read only after the header has been checked; this second check then covers
    // the header and its data together.
    if (ring->size <= 0 || !platform::linearPointer(
                               linear, static_cast<std::uint32_t>(sizeof(SerialRing) + ring->size)))
        return nullptr;
    return ring;
}

void zeroRing(SerialRing* r) {
    // The size stays as the resident driver set it.
    r->put = r->get = r->count = r->hwm = 0;
}

} // namespace

// An 8250 has no scratch register, so the two opposite patterns do not both read back. With the
// FIFO enabled, the top IIR bits decide the rest: 0x01 gives 2, 0x81 gives 3 and 0xC1 gives 4. The
// FIFO is left off again, and the scratch value is put back.
int ser_probe(int base) {
    auto port = [base](int r) { return static_cast<std::uint16_t>(base + r); };
    outp(port(MCR), inp(port(MCR)));
    std::uint8_t scratch = inp(port(SCR));
    outp(port(SCR), 0x55);
    bool hasScratch = inp(port(SCR)) == 0x55;
    if (hasScratch) {
        outp(port(SCR), 0xAA);
        hasScratch = inp(port(SCR)) == 0xAA;
    }
    outp(port(SCR), scratch);
    if (!hasScratch) return 1;
    outp(port(FCR), 0x01);
    int iir = inp(port(IIR));
    outp(port(FCR), 0x00);
    if (!(iir & 0x80)) return 2;
    if (!(iir & 0x40)) return 3;
    return 4;
}

void ser_setpmint(int n) {
    commsTrace("ser_setpmint %d\n", state.pmint);
    state.pmint = n;
}

int p_ser_setport(int port, int com, int irq, int base) {
    static constexpr int defaultBase[4] = {0x3F8, 0x2F8, 0x3E8, 0x2E8};
    static constexpr int defaultIrq[4] = {4, 3, 4, 3};
    if (badIndex(port) || com < 0 || com > 3) return 1;
    // Only lines 0-7 are on the master controller: a higher one would hook an exception vector
    // and could never be unmasked.
    if (irq < 0 || irq > 7) return 1;
    UartPort* p = &irqData.ports[port];
    p->com = com;
    p->base = base ? base : defaultBase[com];
    p->irq = irq ? irq : defaultIrq[com];
    p->flags |= PORT_CONFIGURED;
    return 0;
}

// A missing resident driver also gives 1, although the protected-mode half is already configured
// by then.
int ser_setport(int port, int com, int irq, int base) {
    if (p_ser_setport(port, com, irq, base) != 0) return 1;
    return rm_ser_setport(port, com, irq, base) == 0 ? 0 : 1;
}

int rm_ser_setport(int port, int com, int irq, int base) {
    platform::Regs r;
    r.ax = 3;
    r.bx = static_cast<std::uint16_t>(port);
    r.cx = static_cast<std::uint16_t>(com);
    r.dx = static_cast<std::uint16_t>(((irq & 0xFF) << 8) | (base & 0xFF));
    return residentCall(r);
}

int rm_ser_init(int port, int fifo, int timeout) {
    platform::Regs r;
    r.ax = 1;
    r.bx = static_cast<std::uint16_t>(port);
    r.cx = fifo ? 1 : 0;
    r.dx = static_cast<std::uint16_t>(timeout);
    return residentCall(r);
}

int rm_ser_stop(int port) {
    platform::Regs r;
    r.ax = 2;
    r.bx = static_cast<std::uint16_t>(port);
    return residentCall(r);
}

// All checks come before the first change, so a refused start leaves the port record as it was.
// The rings are emptied, and a start always begins in blocking mode.
int p_ser_init(int port, SerialRing* rx, SerialRing* tx, std::int32_t speed, int timeout) {
    commsTrace("p_ser_init %d\n", port);
    commsTrace("cblen=%ld serclen=%ld serdlen=%ld\n", ringCodeSize, interruptCodeSize,
               dataBlockSize);
    if (badIndex(port)) return -1;
    UartPort* p = &irqData.ports[port];
    if (!(p->flags & PORT_CONFIGURED) || (p->flags & PORT_RUNNING) || speed == 0) return -1;
    std::int32_t divisor = divisorFor(speed);
    if (divisor <= 0) return -1;
    // An empty socket reads FFh everywhere; going on would fill the ring with FFh bytes.
    if (inp(reg(p, LSR)) == 0xFF) {
        commsTrace("p_ser_init: no UART at %03x\n", static_cast<unsigned>(p->base));
        return -1;
    }

    // Locking precedes the vector change, since the interrupt code and its data must be in memory
    // once the first interrupt can arrive.
    dpmiRegions(0x0600, "DPMI_lock %lu %lu failed\n");

    p->rx = rx;
    p->tx = tx;
    p->speed = speed;
    p->timeout = timeout;
    p->flags |= PORT_BLOCKING;
    p->flags &= ~PORT_DROPPED;

    if (ser_probe(p->base) == 4) {
        p->flags |= PORT_FIFO;
        commsTrace("Usable FIFO\n");
    } else {
        p->flags &= ~PORT_FIFO;
    }
    zeroRing(rx);
    zeroRing(tx);

    int did = ser_disable();
    setDivisor(p, divisor);
    outp(reg(p, IER), 0x00);
    p->savedVector = platform::getVector(p->irq + 8);
    platform::setVector(p->irq + 8, handlers[port]);
    // These reads clear conditions left pending, which could otherwise raise an interrupt at once.
    inp(reg(p, LSR));
    inp(reg(p, RBR));
    inp(reg(p, IIR));
    inp(reg(p, MSR));
    if (p->flags & PORT_FIFO) outp(reg(p, FCR), 0x87); // FIFOs on and cleared, trigger at 8
    // Raises DTR, RTS and OUT2; on a PC, OUT2 connects the UART's interrupt output to the
    // controller.
    outp(reg(p, MCR), inp(reg(p, MCR)) | 0x0B);
    // Only the receive interrupt starts here; kick turns on the transmitter's when there is
    // something to send.
    outp(reg(p, IER), 0x01);
    outp(picMask, inp(picMask) & ~(1 << p->irq));
    ser_restore(did);
    p->flags |= PORT_RUNNING;
    return 0;
}

int ser_init(int port, std::int32_t speed, int timeout) {
    commsTrace("ser_init: pmint=%d\n", state.pmint);
    if (state.pmint == 0) return -1;
    platform::Regs r;
    r.ax = 0;
    platform::int86(state.pmint, r);
    // Function 0 names both rings as segment and offset: transmit in AX:BX, receive in CX:DX.
    SerialRing* tx = ringAt(r.ax, r.bx);
    SerialRing* rx = ringAt(r.cx, r.dx);
    if (!tx || !rx) {
        commsTrace("protmode: no rings from the serial driver at INT %d\n", state.pmint);
        return -1;
    }
    if (p_ser_init(port, rx, tx, speed, timeout) != 0) {
        commsTrace("protmode: ser_init failed\n");
        return -1;
    }
    // The protected-mode half has to start first, because its probe decides the FIFO flag passed
    // here. If the resident half then fails, the first is stopped again.
    int error = rm_ser_init(port, irqData.ports[port].flags & PORT_FIFO, timeout);
    if (error == 0) return 0;
    p_ser_stop(port, 1);
    commsTrace("protmode: set_rmhand failed: %d\n", error);
    const char* why = platform::serialDriverError();
    if (why && *why) commsTrace("serial line: %s\n", why);
    return -1;
}

int p_ser_stop(int port, int drop) {
    UartPort* p = runningPort(port);
    if (!p || state.pmint == 0) return -1;
    int did = ser_disable();
    int iir = inp(reg(p, IIR));
    int mcr = inp(reg(p, MCR));
    int lsr = inp(reg(p, LSR));
    int ier = inp(reg(p, IER));
    commsTrace("p_ser_stop %d ier=%02x lsr=%02x mcr=%02x iir=%02x\n", port, ier, lsr, mcr, iir);
    commsTrace("txhwm=%d rxhwm=%d ccnt=%d\n", p->tx->hwm, p->rx->hwm, irqData.ccnt);
    outp(reg(p, IER), 0x00);
    outp(reg(p, LCR), 0x03);
    // With `drop` 0 the modem lines stay up, so a suspended port does not signal a hang-up to the
    // modem.
    if (drop) outp(reg(p, MCR), 0x00); // DTR, RTS and OUT2 off
    outp(picMask, inp(picMask) | (1 << p->irq));
    platform::setVector(p->irq + 8, p->savedVector);
    ser_restore(did);
    p->flags &= ~PORT_RUNNING;
    commsTrace("prot mode stop: icnt=%5d rcnt=%5d tcnt=%5d\n", irqData.icnt, irqData.rcnt,
               irqData.tcnt);
    dpmiRegions(0x0601, "DPMI_unlock %lu %lu failed\n");
    return 0;
}

namespace {
int stopPort(int port, const char* what, int drop) {
    int left = 0;
    // `tx` is null until the first start. Bytes still in the ring are counted for the trace, not
    // waited for.
    if (!badIndex(port) && irqData.ports[port].tx) left = irqData.ports[port].tx->count;
    commsTrace("%s rxcnt=%d txcnt=%d left=%d enabled=%d\n", what, state.rxcnt, state.txcnt, left,
               irqData.enabled);
    // If the resident driver refuses to stop, the protected-mode half keeps running.
    if (rm_ser_stop(port) != 0) return -1; // also without a driver
    return p_ser_stop(port, drop);
}
} // namespace

int ser_stop(int port) {
    return stopPort(port, "ser_stop", 1);
}

int ser_suspend(int port) {
    return stopPort(port, "ser_suspend", 0);
}

int ser_resume(int port, std::int32_t speed, int timeout) {
    commsTrace("ser_resume minor=%d speed=%ld time=%d\n", port, static_cast<long>(speed), timeout);
    // Being a full start, this empties the rings, forgets a remembered drop and turns blocking on
    // again.
    return ser_init(port, speed, timeout);
}

int ser_block(int port, int on) {
    commsTrace("ser_block block: %d\n", on);
    UartPort* p = runningPort(port);
    if (!p) return -1;
    commsTrace("ser_block block: %d\n", on);
    if (on & 1)
        p->flags |= PORT_BLOCKING;
    else
        p->flags &= ~PORT_BLOCKING;
    return on & 1;
}

int ser_write(int port, const void* bytes, int n) {
    commsTrace("pserial: ser_write(%d bytes)\n", n);
    UartPort* p = runningPort(port);
    if (!p) return -1;
    const std::uint8_t* src = static_cast<const std::uint8_t*>(bytes);
    int stored = 0;
    bool waiting = false;
    std::int32_t since = 0;
    while (stored < n) {
        int did = ser_disable();
        int k = ring_write(p->tx, src + stored, n - stored);
        stored += k;
        if (k > 0 && p->tx->count == k) // the ring was empty: the transmitter is idle
            kick(p);
        ser_restore(did);
        // Without blocking there is one attempt, and the count returned may be less than n.
        if (!(p->flags & PORT_BLOCKING)) break;
        if (stored < n) {
            // The clock starts at the first pass that leaves bytes over and is not reset by later
            // progress. With a time-out of 5 from clock 100, the write gives up at 106. Interrupts
            // are on again here, so the ring can drain.
            std::int32_t now = platform::timeNow();
            if (!waiting) {
                waiting = true;
                since = now;
            } else if (now - since > p->timeout) {
                return -1; // what is in the ring still goes out
            }
        }
    }
    state.txcnt += stored;
    return stored;
}

int ser_readq(int port, CLIST* queue) {
    UartPort* p = runningPort(port);
    if (!p) return -1;
    int did = ser_disable();
    int total = 0;
    std::uint8_t chunk[128];
    int k;
    // The ring is emptied in pieces: 300 bytes go as 128, 128 and 44. rxcnt counts what left the
    // ring, the result what the queue took.
    while ((k = ring_read(p->rx, chunk, sizeof chunk)) > 0) {
        state.rxcnt += k;
        total += qwrite(queue, chunk, k); // what finds no room in the pool is lost
    }
    resumeReceive(p);
    ser_restore(did);
    return total;
}

int ser_linedrop(int port) {
    UartPort* p = runningPort(port);
    if (!p) return -1;
    // The delta bit is cleared by every MSR read, so a drop is kept until the port restarts;
    // otherwise only the first caller after it would ever see it.
    if (p->flags & PORT_DROPPED) return 1;
    int msr = inp(reg(p, MSR));
    // A drop means DSR is off, or carrier has changed and is now off. An MSR of 0x38 is a drop,
    // while 0x30 is not: carrier is absent but unchanged, as before a call is connected.
    bool dropped = !(msr & 0x20) || ((msr & 0x08) && !(msr & 0x80));
    if (dropped) p->flags |= PORT_DROPPED;
    return dropped ? 1 : 0;
}

int ser_txspace(int port) {
    UartPort* p = runningPort(port);
    if (!p) return -1;
    return p->tx->size - p->tx->count;
}

int ser_putc(int port, int byte) {
    UartPort* p = runningPort(port);
    if (!p) return -1;
    int did = ser_disable();
    int r = ring_putc(p->tx, byte);
    if (r == 0 && p->tx->count == 1) // the ring was empty: the transmitter is idle
        kick(p);
    ser_restore(did);
    if (r == 0) ++state.txcnt;
    return r;
}

int ser_getc(int port) {
    UartPort* p = runningPort(port);
    if (!p) return -1;
    int did = ser_disable();
    int c = ring_getc(p->rx);
    resumeReceive(p);
    ser_restore(did);
    if (c >= 0) ++state.rxcnt;
    return c;
}

int ser_read(int port, void* buffer, int n) {
    UartPort* p = runningPort(port);
    if (!p) return -1;
    if ((p->flags & PORT_BLOCKING) && n > 0)
        while (ser_rxcount(port) == 0)
            platform::timeNow(); // a clock read lets the line's interrupts in
    int did = ser_disable();
    int k = ring_read(p->rx, buffer, n);
    resumeReceive(p);
    ser_restore(did);
    state.rxcnt += k;
    return k;
}

int ser_rxcount(int port) {
    UartPort* p = runningPort(port);
    if (!p) return -1;
    int did = ser_disable();
    int n = p->rx->count;
    ser_restore(did);
    return n;
}

int ser_setspeed(int port, std::int32_t speed) {
    UartPort* p = runningPort(port);
    std::int32_t divisor = divisorFor(speed);
    if (!p || divisor <= 0) return -1;
    int did = ser_disable();
    // This also puts the line back to 8 data bits, no parity and 1 stop bit; the interrupt enables
    // are unaffected.
    setDivisor(p, divisor);
    ser_restore(did);
    p->speed = speed;
    return 0;
}

std::int32_t ser_speed(int port) {
    UartPort* p = runningPort(port);
    return p ? p->speed : -1;
}

// In a nested section such as kick inside ser_write, the inner call finds the flag at 0 and
// returns 0, so only the outer ser_restore turns interrupts on.
int ser_disable() {
    if (!irqData.enabled) return 0;
    platform::cli();
    irqData.enabled = 0;
    return 1;
}

void ser_restore(int did) {
    if (!did) return;
    irqData.enabled = 1;
    platform::sti();
}

const PserialState& pserial_state() {
    return state;
}

// Resets the record alone: UART registers and interrupt vectors are not touched, so a running port
// has to be stopped first.
void pserial_reset() {
    state = PserialState{{{}, 1, 0, 0, 0, 0}, 0, 0, 0};
}
