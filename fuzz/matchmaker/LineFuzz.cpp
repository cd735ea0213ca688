// Arbitrary bytes on a connection's line, in pieces: the modem front, the data
// link, the envelope and the service behind them. An input that starts with
// 'N' or 'A' is a line whose client has been told to play in that mode: the
// link's last words, the game's bytes, the run of 'W' and the link again.

#include "FuzzService.h"

#include "matchmaker/Connection.h"

#include <cstddef>
#include <cstdint>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

mmfuzz::World& world() {
    static mmfuzz::World w;
    return w;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace matchmaker;
    mmfuzz::World& w = world();
    int fds[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) return 0;
    fcntl(fds[0], F_SETFL, O_NONBLOCK);
    fcntl(fds[1], F_SETFL, O_NONBLOCK);
    auto t = Connection::Clock::now();
    {
        Connection c(*w.service, fds[0], "fuzz", ConnectionConfig{}, t);
        std::size_t at = 0;
        if (size > 0 && (data[0] == 'N' || data[0] == 'A')) {
            // Online through a modem of its own, then playing.
            c.bytesIn("\x10", 1, t);
            c.enterGame(char(data[0]));
            at = 1;
        }
        // The first byte of each piece is its length (0: the rest), and time moves between pieces.
        while (at < size && !c.finished()) {
            std::size_t n = data[at++];
            if (n == 0 || n > size - at) n = size - at;
            c.bytesIn(reinterpret_cast<const char*>(data + at), n, t);
            at += n;
            t += std::chrono::milliseconds(300);
            w.settle();
            c.tick(t);
            char sink[65536];
            while (read(fds[1], sink, sizeof sink) > 0) {
            }
        }
        if (!c.finished()) c.shutdown("fuzz input ended");
    }
    close(fds[1]);
    return 0;
}
