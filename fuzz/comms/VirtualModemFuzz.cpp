// Drives the virtual modem with arbitrary bytes from the UART side, interleaved with clock
// steps, reads, DTR changes and the fate of the onward connection (which never leaves the
// process). The modem must neither crash nor grow without bound.

#include "platform/serial/VirtualModem.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

// What the harness decides about the onward connection; shared, since the modem may drop the
// link object at any time.
struct LinkControl {
    platform::ByteLink::State state = platform::ByteLink::State::Connecting;
    std::string toModem;
};

class FuzzLink : public platform::ByteLink {
public:
    explicit FuzzLink(std::shared_ptr<LinkControl> control) : control_(std::move(control)) {}

    State progress() override { return control_->state; }
    const std::string& error() const override { return why_; }
    std::size_t read(std::uint8_t* buffer, std::size_t n) override {
        if (control_->state != State::Up) return 0;
        std::string& pending = control_->toModem;
        std::size_t k = n < pending.size() ? n : pending.size();
        pending.copy(reinterpret_cast<char*>(buffer), k);
        pending.erase(0, k);
        return k;
    }
    std::size_t write(const std::uint8_t*, std::size_t n) override {
        return control_->state == State::Up ? n : 0;
    }

private:
    std::shared_ptr<LinkControl> control_;
    std::string why_ = "refused";
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::int64_t now = 0;
    auto control = std::make_shared<LinkControl>();
    platform::VirtualModem modem;
    modem.setClock([&now] { return now; });
    modem.setDialer([&control](const std::string& host, const std::string& port) {
        if (host.empty() || port.empty()) std::abort(); // the parser must never hand these on
        control->state = platform::ByteLink::State::Connecting;
        return std::unique_ptr<platform::ByteLink>(std::make_unique<FuzzLink>(control));
    });
    std::string error;
    modem.open(error);
    modem.setControl(true, true);
    std::size_t i = 0;
    std::uint8_t out[512];
    while (i < size) {
        std::uint8_t op = data[i++];
        std::size_t arg = i < size ? data[i] : 0;
        switch (op % 8) {
        case 0:
        case 1:
        case 2: { // bytes from the UART
            std::size_t n = std::min<std::size_t>(arg + 1, size - i);
            modem.write(data + i, n);
            i += n;
            break;
        }
        case 3:
            now += static_cast<std::int64_t>(arg) * 20;
            ++i;
            break;
        case 4:
            modem.read(out, arg + 1);
            ++i;
            break;
        case 5:
            modem.setControl((arg & 1) != 0, true);
            ++i;
            break;
        case 6:
            control->state = static_cast<platform::ByteLink::State>(arg % 3);
            control->toModem.assign(arg % 40, static_cast<char>(arg));
            ++i;
            break;
        case 7:
            modem.status();
            modem.wantsWrite();
            break;
        }
    }
    // Whatever was said must be readable and bounded.
    std::size_t total = 0, n;
    while ((n = modem.read(out, sizeof out)) > 0)
        total += n;
    if (total > platform::VirtualModem::maxBuffered + 4096) std::abort();
    return 0;
}
