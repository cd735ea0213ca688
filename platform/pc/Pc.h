#pragma once
// What the serial driver sees of the PC under the extender: the interrupt flag, port I/O, the
// protected-mode vector table, INT n with 16-bit registers, DPMI locking and the first megabyte
// of memory. Interrupts are delivered synchronously: at sti(), and at each clock read or port
// access while the flag is set. There are no threads.

#include <cstdint>

namespace platform {

// CPU interrupt flag.
void cli();
void sti();
bool interruptsEnabled();

// Port I/O. Ports with no device read FFh and ignore writes.
std::uint8_t inp(std::uint16_t port);
void outp(std::uint16_t port, std::uint8_t value);

// Protected-mode interrupt vectors 0-255; hardware line n of the master 8259 is vector n + 8.
// A null vector stands for the BIOS default, which only acknowledges the controller.
using InterruptHandler = void (*)();
InterruptHandler getVector(int vector);
void setVector(int vector, InterruptHandler handler);

// INT n with 16-bit registers. INT 31h is DPMI (0600h lock, 0601h unlock: linear address in
// BX:CX, size in SI:DI, carry set on failure); the resident serial driver answers at its own
// number; any other number returns with the registers unchanged.
struct Regs {
    std::uint16_t ax = 0, bx = 0, cx = 0, dx = 0, si = 0, di = 0;
    bool carry = false;
};
void int86(int vector, Regs& regs);

// DPMI lock and unlock of a linear region; they succeed unless a test injects failure.
bool dpmiLock(std::uint32_t linear, std::uint32_t size);
bool dpmiUnlock(std::uint32_t linear, std::uint32_t size);

// Conventional memory: the first megabyte, addressed as segment * 16 + offset. Null when the
// region does not lie wholly inside it.
std::uint8_t* linearPointer(std::uint32_t linear, std::uint32_t size);
inline std::uint32_t linearAddress(std::uint16_t segment, std::uint16_t offset) {
    return static_cast<std::uint32_t>(segment) * 16u + offset;
}

// Why the resident serial driver last refused to start a port, empty when it did not.
const char* serialDriverError();

} // namespace platform
