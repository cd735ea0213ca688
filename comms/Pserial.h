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

// Further operations the client does not call. Wrong ports give -1 here as well.
int ser_putc(int port, int byte); // 0, -1 when the transmit ring is full; kicks an idle sender
int ser_getc(int port);           // a received byte, -1 when none; receive interrupt back on
// Up to n received bytes; with blocking on it waits, without a time-out, for the first.
int ser_read(int port, void* buffer, int n);
int ser_rxcount(int port);                      // bytes waiting in the receive ring
int ser_setspeed(int port, std::int32_t speed); // new divisor for a running port
std::int32_t ser_speed(int port);

// The interrupt-flag pair every ring and IER section uses: ser_disable gives 1 when it turned
// interrupts off (they were on by the shadow flag), and only then does ser_restore turn them on.
int ser_disable();
void ser_restore(int did);

// The protected-mode halves.
int p_ser_setport(int port, int com, int irq, int base);
int p_ser_init(int port, SerialRing* rx, SerialRing* tx, std::int32_t speed, int timeout);
int p_ser_stop(int port, int drop);

// The resident driver's functions 3 (set port), 1 (install handler) and 2 (stop handler) one by
// one: its AX, 0 for success; -1 when there is no driver.
int rm_ser_setport(int port, int com, int irq, int base);
int rm_ser_init(int port, int fifo, int timeout);
int rm_ser_stop(int port);

// The UART kind the probe finds at a base: 1 8250, 2 16450, 3 16550, 4 16550A.
int ser_probe(int base);

// Inspection, and the power-on state for tests.
const PserialState& pserial_state();
void pserial_reset();
