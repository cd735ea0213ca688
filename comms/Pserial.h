#pragma once
// pserial: the interrupt-driven driver of serial ports 0-3 (UART 8250 to 16550A on the master
// 8259). It moves bytes between the UART and two SerialRings that belong to the resident serial
// driver, reached by INT pmint ("-cvec"); the serial module moves them on to its queues.
//
// Every routine that touches a ring or the IER does so with interrupts disabled, through the
// shadow flag `enabled`, so such sections nest.

#include "comms/SerialRing.h"
#include "platform/pc/Pc.h"

#include <cstdint>

struct CLIST;

enum : std::int32_t {
    PORT_CONFIGURED = 0x01,
    PORT_RUNNING = 0x02,
    PORT_BLOCKING = 0x04, // blocking writes
    PORT_FIFO = 0x08,     // usable FIFO (16550A)
    PORT_DROPPED = 0x10,  // the line has dropped; kept until the port is started again
};

struct UartPort {
    SerialRing* tx;
    SerialRing* rx;
    std::int32_t com;
    std::int32_t flags;
    std::int32_t base;
    std::int32_t irq;
    std::int32_t speed;
    std::int32_t timeout;
    platform::InterruptHandler savedVector;
};

// The block the interrupt code touches, locked while a port runs.
struct PserialIrqData {
    UartPort ports[4];
    std::int32_t enabled; // interrupt shadow flag
    std::int32_t icnt;    // interrupts taken
    std::int32_t rcnt;    // bytes received at interrupt time
    std::int32_t tcnt;    // bytes sent at interrupt time
    std::int32_t ccnt;    // modem-status interrupts with CTS on and changed
};

struct PserialState {
    PserialIrqData irq;
    std::int32_t rxcnt; // bytes taken from receive rings
    std::int32_t txcnt; // bytes put into transmit rings
    std::int32_t pmint; // INT number of the resident driver, 0 for none
};

// Operations used by the serial module.
void ser_setpmint(int n);
int ser_setport(int port, int com, int irq, int base);
int ser_init(int port, std::int32_t speed, int timeout);
int ser_stop(int port);
int ser_suspend(int port);
int ser_resume(int port, std::int32_t speed, int timeout);
int ser_block(int port, int on);
int ser_write(int port, const void* bytes, int n);
int ser_readq(int port, CLIST* queue);
int ser_linedrop(int port);
int ser_txspace(int port);

// The protected-mode halves.
int p_ser_setport(int port, int com, int irq, int base);
int p_ser_init(int port, SerialRing* rx, SerialRing* tx, std::int32_t speed, int timeout);
int p_ser_stop(int port, int drop);

// The UART kind the probe finds at a base: 1 8250, 2 16450, 3 16550, 4 16550A.
int ser_probe(int base);

// Inspection, and the power-on state for tests.
const PserialState& pserial_state();
void pserial_reset();
