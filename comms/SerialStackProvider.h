#pragma once
// The serial stack: the serial line (mserial), the modem dialler (mdial) and the data link
// (kq417dl, on top) on one stream, built from the shell's link settings.

#include "comms/LinkConfig.h"
#include "comms/Mserial.h"
#include "comms/StackProvider.h"
#include "framework/String.h"

#include <cstdint>

class DialModule;
class LinkModule;
class SerialModule;
struct StreamHead;

class SerialStackProvider final : public StackProvider {
public:
    // What the terminal server shows once the call is through.
    static constexpr const char* terminalPrompt = "ascend%";

    // The settings are copied. `command` is the terminal-server command that opens the TCP
    // connection to the service; `prompt` is awaited after the dial and `reply` after the
    // command (empty: none).
    SerialStackProvider(const LinkConfig& config, IdleHook idle, const String& command,
                        const String& prompt = terminalPrompt, const String& reply = "");
    // Takes off the stream whatever modules of it are still there.
    ~SerialStackProvider();
    SerialStackProvider(const SerialStackProvider&) = delete;
    SerialStackProvider& operator=(const SerialStackProvider&) = delete;

    // Pushes the serial line, the dialler and the data link on the handle's stream and
    // configures them; leaves the serial line's holder in the cell (raw bytes on the line
    // after a game). Null, or "Serial configuration failed" / "Dial configuration failed",
    // after which nothing of it is left on the stream.
    const char* start(StreamHandle* handle, SerialModule** lineHolder) override;
    // Pops the three modules and frees them.
    void stop(StreamHandle* handle) override;
    // Both data-link sequence numbers to 0; -1 before start.
    int online() override;
    // Releases the port with DTR and RTS up (the call stays), and takes it back (-1 before
    // start).
    int suspend() override;
    int resume() override;
    // Until everything written is sent and acknowledged, at most 11 seconds; -1 before start.
    int drain() override;

    SerialModule* serialModule() const { return serial_; }
    DialModule* dialModule() const { return dial_; }
    LinkModule* linkModule() const { return link_; }
    IdleHook idle() const { return idle_; }
    const String& command() const { return command_; }

private:
    void remove();

    SerialModule* serial_ = nullptr;
    DialModule* dial_ = nullptr;
    LinkModule* link_ = nullptr;
    StreamHead* stream_ = nullptr;
    std::int32_t argc_;
    const char* const* argv_;
    std::uint16_t port_;
    std::int32_t irq_;
    std::int32_t base_;
    std::int32_t speed_;
    std::uint16_t timeout_;
    IdleHook idle_;
    String init_;
    String prefix_;
    String number_;
    String prompt_;
    String command_;
    String reply_;
};
