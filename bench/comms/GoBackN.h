#pragma once
// The best goodput a go-back-N sender of the data link's protocol can reach on a line, as a
// fraction of the line's limit (bit rate / 10 bytes a second).
//
// A frame of L line bytes takes T = 10 L / bps on the wire. It arrives intact, and its ACK
// comes back intact, with probability p = (1 - ber)^(8 (L + 3)): the wire flips each of a
// byte's 8 data bits at the bit error rate. A frame that fails costs its own time plus the
// time until the sender hears of it, D = round trip + the NAK's 2 bytes; everything sent in
// that time is sent again. With a window of W frames the sender also cannot start a frame
// sooner than (T + round trip + the ACK's 3 bytes) / W after the one W before it. So each
// frame that gets through costs, on average,
//
//     max(T, (T + rtt + 30 / bps) / W) + (1 / p - 1) (T + rtt + 20 / bps)
//
// seconds, of which payload / (bps / 10) would be the line's limit.

#include <algorithm>
#include <cmath>
#include <cstdint>

struct GoBackN {
    double payload = 0;   // bytes a frame carries
    double lineBytes = 0; // bytes it takes on the line, framing and doubled DLEs included
    int window = 3;

    double success(double ber) const { return std::pow(1.0 - ber, 8.0 * (lineBytes + 3)); }

    // Seconds a frame that fails costs, and seconds a frame that gets through costs on average.
    double failure(std::uint32_t bps, double rttSeconds) const {
        return (lineBytes + 2) * 10.0 / bps + rttSeconds;
    }
    double perFrame(std::uint32_t bps, double rttSeconds, double ber) const {
        double frame = lineBytes * 10.0 / bps;
        double pace = std::max(frame, (frame + rttSeconds + 30.0 / bps) / window);
        return pace + (1.0 / success(ber) - 1.0) * failure(bps, rttSeconds);
    }
    double bound(std::uint32_t bps, double rttSeconds, double ber) const {
        return payload * 10.0 / bps / perFrame(bps, rttSeconds, ber);
    }
    // The spread of a frame's time, relative to its mean: the failures before it gets through
    // are geometric, with a standard deviation of sqrt(1 - p) / p.
    double relativeSpread(std::uint32_t bps, double rttSeconds, double ber) const {
        double p = success(ber);
        return std::sqrt(1 - p) / p * failure(bps, rttSeconds) / perFrame(bps, rttSeconds, ber);
    }
};
