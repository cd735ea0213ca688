#pragma once
// Chooses the line of each COM port from the environment:
//   PARLOMEX_COM1 .. PARLOMEX_COM4 = modem (default) | tty:/dev/... | pty | tcp:HOST:PORT,
//   optionally followed by ",ber=RATE" (bits flipped at that rate, both ways) and ",seed=N"
//   (the noise's generator; the same seed gives the same flips).
//   PARLOMEX_SERIAL_PACING=1 holds every line to its programmed rate.

#include "platform/serial/SerialLine.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace platform {

struct LineChoice {
    enum class Kind { Modem, Tty, Pty, Tcp };
    Kind kind = Kind::Modem;
    std::string path;        // tty
    std::string host;        // tcp
    std::string port;        // tcp
    double bitErrorRate = 0; // 0: a clean line
    std::uint64_t noiseSeed = 1;
};

// False with a message for anything but the four forms and the options above.
bool parseLineChoice(std::string_view text, LineChoice& choice, std::string& error);

// Builds the line a choice describes; `label` names it in messages ("COM1").
std::unique_ptr<SerialLine> makeLine(const LineChoice& choice, const std::string& label,
                                     bool paced);

// The line of COM index 0-3 as the environment asks for it; null with a message when the
// variable is malformed.
std::unique_ptr<SerialLine> makeLineForCom(int com, std::string& error);

} // namespace platform
