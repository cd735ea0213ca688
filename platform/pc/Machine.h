#pragma once
// Set-up and inspection of the emulated PC, for the program's start and for tests.
//
// Four COM slots hold UARTs at the standard places (COM1 3F8h IRQ 4, COM2 2F8h IRQ 3, COM3 3E8h
// IRQ 4, COM4 2E8h IRQ 3), all 16550A. A slot's line is made from PARLOMEX_COMn when the
// resident driver first starts that port, unless a test attached one. The resident driver
// answers at the interrupt number in PARLOMEX_SERIAL_DRIVER (default 96; "none" for no driver).

#include "platform/pc/Pc.h"
#include "platform/pc/Pic8259.h"
#include "platform/pc/ResidentSerialDriver.h"
#include "platform/pc/Uart.h"
#include "platform/serial/SerialLine.h"

#include <memory>
#include <vector>

namespace platform {

// Back to power-on: interrupts enabled, PIC as the BIOS leaves it, empty vectors, default UARTs
// with no lines, the resident driver at its configured number, no DPMI locks or injections.
void resetMachine();

// Rewires a COM slot (index 0-3): its UART, base and interrupt line (0-7). Returns false for a
// bad index or line.
bool installUart(int com, std::uint16_t base, int irq, UartKind kind = UartKind::Ns16550A);
void removeUart(int com);
Uart* uartOfCom(int com);

// Puts a line behind a COM slot, replacing whatever was there (tests: MemoryLine and friends).
void attachLine(int com, std::shared_ptr<SerialLine> line);
std::shared_ptr<SerialLine> lineOfCom(int com);

// The resident serial driver and where it answers (0: not loaded).
ResidentSerialDriver& residentSerialDriver();
void setSerialDriverVector(int vector);
int serialDriverVector();

Pic8259& pic();

// DPMI bookkeeping for tests.
void setDpmiFailure(bool fail);
int dpmiLockedRegions();

// Port accesses as the devices saw them, for register-sequence tests.
struct PortAccess {
    bool write;
    std::uint16_t port;
    std::uint8_t value;
    bool operator==(const PortAccess&) const = default;
};
void recordPortAccesses(bool on);
std::vector<PortAccess> takePortAccesses();

// Sleeping up to 1 ms in a clock read that finds nothing to do on a host-backed line keeps the
// busy waits of the serial code from spinning; on by default.
void setIdleBackoff(bool on);

// Services every line and delivers pending interrupts; the clock's read hook runs this.
void machineTick();

} // namespace platform
