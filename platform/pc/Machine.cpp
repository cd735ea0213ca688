// The emulated PC: one instance, created on first use, which also hooks the clock so that every
// clock read services the lines and delivers interrupts.

#include "platform/pc/Machine.h"

#include "platform/core/Clock.h"
#include "platform/serial/LineFactory.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <string>

namespace platform {

namespace {

// Port reads and writes, clock reads and sti() end up in one Machine object, which plays the
// devices on the caller's own stack. A tick services the UARTs, folds their pending state into
// levels on the interrupt controller, and then calls the installed handlers while the interrupt
// flag is set. The COM slots tie a UART to its line, and the resident driver asks the same slots
// to open a line when it starts a port. The free functions at the end reach this shared state
// through Machine::get().
constexpr std::uint32_t lowMemorySize = 0x100000;
constexpr int defaultDriverVector = 96;

struct ComSlot {
    std::unique_ptr<Uart> uart;
    std::uint16_t base = 0;
    int irq = 0;
    std::shared_ptr<SerialLine> line;
};

struct DefaultSlot {
    std::uint16_t base;
    int irq;
};
constexpr DefaultSlot defaultSlots[4] = {{0x3F8, 4}, {0x2F8, 3}, {0x3E8, 4}, {0x2E8, 3}};

// Base 0 lets the number be decimal, hex or octal: "0x60" gives 96, "060" gives 48. Just "none"
// and "0" switch the driver off; "00" parses to 0, fails the range test and falls back to the
// default with a warning.
int driverVectorFromEnvironment() {
    const char* text = std::getenv("PARLOMEX_SERIAL_DRIVER");
    if (!text || !*text) return defaultDriverVector;
    if (std::strcmp(text, "none") == 0 || std::strcmp(text, "0") == 0) return 0;
    char* end = nullptr;
    long v = std::strtol(text, &end, 0);
    // 31h is refused because int86() tests for DPMI first, so a driver there could never be
    // reached.
    if (*end != '\0' || v < 1 || v > 255 || v == 0x31) {
        std::fprintf(stderr,
                     "PARLOMEX_SERIAL_DRIVER: '%s' is not an interrupt number 1-255 "
                     "(31h is DPMI); using %d\n",
                     text, defaultDriverVector);
        return defaultDriverVector;
    }
    return static_cast<int>(v);
}

class Machine {
public:
    static Machine& get() {
        static Machine m;
        return m;
    }

    void reset();

    // CPU
    bool interruptFlag = true;
    void deliver();
    void tick(bool fromClock);

    // I/O
    std::uint8_t in(std::uint16_t port);
    void out(std::uint16_t port, std::uint8_t value);

    std::array<InterruptHandler, 256> vectors{};
    Pic8259 pic;
    std::array<ComSlot, 4> coms;
    ResidentSerialDriver driver;
    int driverVector = defaultDriverVector;
    std::vector<std::uint8_t> lowMemory = std::vector<std::uint8_t>(lowMemorySize);

    bool dpmiFail = false;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> locked;

    bool recording = false;
    std::vector<PortAccess> accesses;
    bool idleBackoff = true;

    bool openComLine(int com, std::string& error);
    void updateIrqLines();

private:
    Machine() {
        // Runs while the static in get() is still being built, so reset() must work on this object
        // and not go through get().
        reset();
        setClockReadHook(&Machine::clockHook);
    }
    static void clockHook() { get().tick(true); }
    Uart* uartAt(std::uint16_t port, int& reg);
    void idleWait();

    // Set while handlers run. A handler that turns interrupts on again cannot nest another
    // delivery; the outer loop picks up the next request after it returns.
    bool delivering_ = false;
    // Stops a clock read made during servicing from starting a second tick through the hook.
    bool ticking_ = false;
    int idleTicks_ = 0;
};

void Machine::reset() {
    interruptFlag = true;
    vectors.fill(nullptr);
    pic.reset();
    for (int i = 0; i < 4; ++i) {
        coms[i].uart = std::make_unique<Uart>(UartKind::Ns16550A);
        coms[i].base = defaultSlots[i].base;
        coms[i].irq = defaultSlots[i].irq;
        coms[i].line.reset();
    }
    std::fill(lowMemory.begin(), lowMemory.end(), 0);
    driverVector = driverVectorFromEnvironment();
    driver.reset(lowMemory.data(), lowMemorySize);
    driver.setLineOpener([this](int com, std::string& error) { return openComLine(com, error); });
    dpmiFail = false;
    locked.clear();
    recording = false;
    accesses.clear();
    idleBackoff = true;
    idleTicks_ = 0;
}

// The line is made once and stays in the slot even when opening fails, so a later start retries
// the same object. A line attached beforehand is used instead of making one.
bool Machine::openComLine(int com, std::string& error) {
    if (com < 0 || com > 3) return false;
    ComSlot& slot = coms[static_cast<std::size_t>(com)];
    if (!slot.uart) {
        error = "COM" + std::to_string(com + 1) + ": no UART";
        return false;
    }
    if (!slot.line) {
        std::unique_ptr<SerialLine> made = makeLineForCom(com, error);
        if (!made) return false;
        slot.line = std::move(made);
        // The UART gets a bare pointer; the slot keeps the ownership.
        slot.uart->attach(slot.line.get());
    }
    if (!slot.line->open(error)) {
        slot.uart->setLineOpen(false);
        return false;
    }
    slot.uart->setLineOpen(true);
    return true;
}

// Finds the UART whose eight ports include this one: with base 3F8h, port 3FDh gives register 5.
// If ranges overlap, the lowest slot wins. reg is left alone when nothing matches.
Uart* Machine::uartAt(std::uint16_t port, int& reg) {
    for (ComSlot& slot : coms) {
        if (slot.uart && port >= slot.base && port < slot.base + 8) {
            reg = port - slot.base;
            return slot.uart.get();
        }
    }
    return nullptr;
}

// Levels are gathered from all slots before any is set, because COM1 and COM3 share IRQ 4 by
// default. Setting them slot by slot would let an idle COM3 cancel COM1's request.
void Machine::updateIrqLines() {
    bool level[8] = {};
    for (ComSlot& slot : coms)
        if (slot.uart && slot.uart->interruptPending()) level[slot.irq] = true;
    for (int n = 0; n < 8; ++n)
        pic.setLevel(n, level[n]);
}

void Machine::deliver() {
    if (delivering_) return;
    delivering_ = true;
    while (interruptFlag) {
        int line = pic.nextRequest();
        if (line < 0) break;
        pic.acknowledge(line);
        InterruptHandler handler = vectors[static_cast<std::size_t>(line + 8)];
        interruptFlag = false; // the CPU enters the handler with interrupts off
        // An installed handler has to send its own end-of-interrupt; it is sent here just for an
        // empty vector.
        if (handler)
            handler();
        else
            pic.specificEoi(line);
        interruptFlag = true; // IRET
        // The handler may have changed what the UARTs want, so the levels are refreshed before the
        // next request is chosen.
        updateIrqLines();
    }
    delivering_ = false;
}

// Servicing goes on with interrupts off; just the delivery waits for the flag. Port accesses pass
// false so that they neither count as idle time nor sleep.
void Machine::tick(bool fromClock) {
    if (ticking_ || delivering_) return;
    ticking_ = true;
    bool activity = false;
    for (ComSlot& slot : coms)
        if (slot.uart) activity = slot.uart->service() || activity;
    updateIrqLines();
    if (interruptFlag) deliver();
    if (fromClock) {
        if (activity)
            idleTicks_ = 0;
        else if (++idleTicks_ >= 2 && idleBackoff)
            idleWait();
    }
    ticking_ = false;
}

// Waits at most 1 ms for an open line's descriptor. A host-backed line without a descriptor makes
// this a plain 1 ms sleep, and purely in-memory lines do not wait at all.
void Machine::idleWait() {
    pollfd fds[4];
    int n = 0;
    bool hostBacked = false;
    for (ComSlot& slot : coms) {
        if (!slot.uart || !slot.uart->lineOpen()) continue;
        int fd = slot.line->waitFd();
        hostBacked = hostBacked || fd >= 0 || slot.line->hostBacked();
        if (fd >= 0) {
            fds[n].fd = fd;
            // POLLOUT is asked for just when output is queued, since a writable descriptor would
            // end the wait immediately.
            fds[n].events = static_cast<short>(POLLIN | (slot.line->wantsWrite() ? POLLOUT : 0));
            fds[n].revents = 0;
            ++n;
        }
    }
    if (hostBacked) ::poll(n ? fds : nullptr, static_cast<nfds_t>(n), 1);
}

// With the flag set, devices are brought up to date before the read. Inside cli() or a handler
// nothing is serviced, so a register sequence is not disturbed. The value is fetched before the
// final delivery, so a handler run there cannot alter it.
std::uint8_t Machine::in(std::uint16_t port) {
    if (interruptFlag) tick(false);
    std::uint8_t value = 0xFF;
    int reg = 0;
    if (port == Pic8259::commandPort || port == Pic8259::maskPort)
        value = pic.read(port);
    else if (Uart* u = uartAt(port, reg))
        value = u->read(reg);
    if (recording) accesses.push_back({false, port, value});
    updateIrqLines();
    if (interruptFlag) deliver();
    return value;
}

void Machine::out(std::uint16_t port, std::uint8_t value) {
    if (interruptFlag) tick(false);
    int reg = 0;
    if (port == Pic8259::commandPort || port == Pic8259::maskPort)
        pic.write(port, value);
    else if (Uart* u = uartAt(port, reg))
        u->write(reg, value);
    if (recording) accesses.push_back({true, port, value});
    // A write can raise or unmask a request, and its handler then runs before outp() returns.
    updateIrqLines();
    if (interruptFlag) deliver();
}

} // namespace

// Pc.h

void cli() {
    Machine::get().interruptFlag = false;
}

void sti() {
    Machine& m = Machine::get();
    m.interruptFlag = true;
    // Levels may have changed while interrupts were off, so they are recomputed before the
    // delivery.
    m.updateIrqLines();
    m.deliver();
}

bool interruptsEnabled() {
    return Machine::get().interruptFlag;
}

std::uint8_t inp(std::uint16_t port) {
    return Machine::get().in(port);
}

void outp(std::uint16_t port, std::uint8_t value) {
    Machine::get().out(port, value);
}

InterruptHandler getVector(int vector) {
    if (vector < 0 || vector > 255) return nullptr;
    return Machine::get().vectors[static_cast<std::size_t>(vector)];
}

void setVector(int vector, InterruptHandler handler) {
    if (vector >= 0 && vector <= 255)
        Machine::get().vectors[static_cast<std::size_t>(vector)] = handler;
}

bool dpmiLock(std::uint32_t linear, std::uint32_t size) {
    Machine& m = Machine::get();
    if (m.dpmiFail) return false;
    m.locked.emplace_back(linear, size);
    return true;
}

bool dpmiUnlock(std::uint32_t linear, std::uint32_t size) {
    Machine& m = Machine::get();
    if (m.dpmiFail) return false;
    // Removes one entry with exactly this start and size. A region locked twice needs two unlocks
    // to leave the list, and a partial range leaves it unchanged.
    for (auto it = m.locked.begin(); it != m.locked.end(); ++it) {
        if (it->first == linear && it->second == size) {
            m.locked.erase(it);
            return true;
        }
    }
    return true; // unlocking what was never locked is harmless under DPMI
}

void int86(int vector, Regs& r) {
    Machine& m = Machine::get();
    if (vector == 0x31) {
        // BX holds the high half: BX=0001h and CX=2000h give linear address 12000h.
        std::uint32_t linear = (static_cast<std::uint32_t>(r.bx) << 16) | r.cx;
        std::uint32_t size = (static_cast<std::uint32_t>(r.si) << 16) | r.di;
        bool ok = false;
        if (r.ax == 0x0600)
            ok = dpmiLock(linear, size);
        else if (r.ax == 0x0601)
            ok = dpmiUnlock(linear, size);
        else
            r.ax = 0x8001;                                            // unsupported function
        if (!ok && (r.ax == 0x0600 || r.ax == 0x0601)) r.ax = 0x8025; // invalid linear address
        r.carry = !ok;
        return;
    }
    // Vector 0 is excluded because a driverVector of 0 means no driver is loaded.
    if (vector != 0 && vector == m.driverVector) m.driver.call(r);
}

std::uint8_t* linearPointer(std::uint32_t linear, std::uint32_t size) {
    // Subtracting avoids the 32-bit wrap that linear + size could have. At FFFFFh a size of 1 fits
    // and 2 gives null.
    if (linear > lowMemorySize || size > lowMemorySize - linear) return nullptr;
    return Machine::get().lowMemory.data() + linear;
}

const char* serialDriverError() {
    return Machine::get().driver.lastError().c_str();
}

// Machine.h

void resetMachine() {
    Machine::get().reset();
}

// The old UART is destroyed, so pointers from uartOfCom() to it become invalid. The slot's line
// survives and is connected to the new one.
bool installUart(int com, std::uint16_t base, int irq, UartKind kind) {
    if (com < 0 || com > 3 || irq < 0 || irq > 7) return false;
    ComSlot& slot = Machine::get().coms[static_cast<std::size_t>(com)];
    slot.uart = std::make_unique<Uart>(kind);
    slot.base = base;
    slot.irq = irq;
    if (slot.line) slot.uart->attach(slot.line.get());
    return true;
}

void removeUart(int com) {
    if (com >= 0 && com <= 3) Machine::get().coms[static_cast<std::size_t>(com)].uart.reset();
}

Uart* uartOfCom(int com) {
    if (com < 0 || com > 3) return nullptr;
    return Machine::get().coms[static_cast<std::size_t>(com)].uart.get();
}

// A null line empties the slot, so the next port start makes one from the configuration.
void attachLine(int com, std::shared_ptr<SerialLine> line) {
    if (com < 0 || com > 3) return;
    ComSlot& slot = Machine::get().coms[static_cast<std::size_t>(com)];
    slot.line = std::move(line);
    if (slot.uart) slot.uart->attach(slot.line.get());
}

std::shared_ptr<SerialLine> lineOfCom(int com) {
    if (com < 0 || com > 3) return nullptr;
    return Machine::get().coms[static_cast<std::size_t>(com)].line;
}

ResidentSerialDriver& residentSerialDriver() {
    return Machine::get().driver;
}

void setSerialDriverVector(int vector) {
    Machine::get().driverVector = vector;
}

int serialDriverVector() {
    return Machine::get().driverVector;
}

Pic8259& pic() {
    return Machine::get().pic;
}

void setDpmiFailure(bool fail) {
    Machine::get().dpmiFail = fail;
}

int dpmiLockedRegions() {
    return static_cast<int>(Machine::get().locked.size());
}

// Clears the list when switching off as well, so takePortAccesses() has to be called first.
void recordPortAccesses(bool on) {
    Machine& m = Machine::get();
    m.recording = on;
    m.accesses.clear();
}

std::vector<PortAccess> takePortAccesses() {
    std::vector<PortAccess> out;
    out.swap(Machine::get().accesses);
    return out;
}

void setIdleBackoff(bool on) {
    Machine::get().idleBackoff = on;
}

// Counts as a clock read, so repeated idle calls can sleep.
void machineTick() {
    Machine::get().tick(true);
}

} // namespace platform
