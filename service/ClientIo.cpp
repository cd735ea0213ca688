/*
 * Frames game data as length-prefixed packets and moves them straight through the read and writev
 * entries of a stream's top module. areadn gathers bytes; aread calls it once for the header and
 * once for the payload, while awrite hands both parts down in one call. The functions at the end
 * work on whichever stream sits in slot kBrowserFids of fidTable, so setGameStream must come
 * first; with no stream there, reading, writing and asking for available bytes give -1.
 */
#include "service/ClientIo.h"

#include "comms/ErrorOutput.h"
#include "comms/StreamHead.h"
#include "comms/StreamModule.h"
#include "platform/core/Clock.h"
#include "service/Browser.h"

#include <cerrno>
#include <cstring>

namespace {

StreamModule* topModule(StreamHead* stream) {
    return stream ? stream->top : nullptr;
}

} // namespace

int areadn(StreamHead* stream, std::uint8_t* buffer, int n) {
    StreamModule* top = topModule(stream);
    if (!top || !top->read) {
        badStreamOp("read");
        return -1;
    }
    int total = 0;
    while (total < n) {
        // Asks only for what is still missing, as one read may give less than requested: with n =
        // 6 and a first read of 4, the next asks for 2 bytes at offset 4.
        int got = top->read(top, buffer + total, n - total);
        commsTrace("areadn: s_read(%d bytes) = %d\n", n, got);
        if (got < 0) return -1;
        if (got == 0) break;
        total += got;
    }
    return total;
}

int aread(StreamHead* stream, std::uint8_t* buffer, int size, int* destination, int* source) {
    std::uint8_t header[kGameHeaderSize];
    int h = areadn(stream, header, kGameHeaderSize);
    commsTrace("%ld - aread: areadn(%d bytes requested) = %d\n", long(platform::timeNow()), size,
               h);
    if (h < 0) return -1;
    if (h < kGameHeaderSize) {
        *destination = 0;
        *source = 0;
        return 0;
    }
    // Low byte first: 0A 00 gives length 10, so a payload of 4. The int16 casts below restore the
    // sign, so FF FF becomes -1 and not 65535.
    int length = header[0] | header[1] << 8;
    *destination = std::int16_t(header[2] | header[3] << 8);
    *source = std::int16_t(header[4] | header[5] << 8);
    int payload = length - kGameHeaderSize;
    // Checked before the payload is read, so that a length from the stream cannot overrun buffer.
    if (payload < 0 || payload > size) return -1;
    if (payload == 0) return 0;
    int got = areadn(stream, buffer, payload);
    commsTrace("aread: areadn(%d bytes, dst %d, src %d) = %d\n", payload, *destination, *source,
               got);
    if (got == payload) return payload;
    return got < 0 ? -1 : 0;
}

int awrite(StreamHead* stream, const std::uint8_t* data, int n, int destination, int source) {
    if (n < 0 || n > kMaxGamePayload) return -1;
    int length = n + kGameHeaderSize;
    const std::uint8_t header[kGameHeaderSize] = {
        std::uint8_t(length),           std::uint8_t(length >> 8), std::uint8_t(destination),
        std::uint8_t(destination >> 8), std::uint8_t(source),      std::uint8_t(source >> 8)};
    commsTrace("awrite(%d bytes, dst %d, src %d)\n", n, destination, source);
    StreamModule* top = topModule(stream);
    if (!top || !top->writev) {
        badStreamOp("writev");
        return -1;
    }
    const IoPiece pieces[2] = {{header, kGameHeaderSize}, {data, n}};
    int written = top->writev(top, pieces, 2);
    // The module counts the header too, the caller does not: for n = 4 a result of 10 returns 4,
    // and a shorter count is a failure.
    if (written == length) return n;
    if (written < 0) commsTrace("rwrite %d: write error: %s\n", top->handle1, std::strerror(errno));
    return -1;
}

void setGameStream(StreamHead* stream) {
    fidTable[kBrowserFids].stream = stream;
}

StreamHead* gameStream() {
    return fidTable[kBrowserFids].stream;
}

void clearGameStream(StreamHead* stream) {
    // The comparison keeps a game stream that has since been set to another one.
    if (fidTable[kBrowserFids].stream == stream) fidTable[kBrowserFids].stream = nullptr;
}

int gameDataAvailable() {
    StreamModule* top = topModule(gameStream());
    if (!top || !top->nread) return -1;
    return top->nread(top);
}

int readGamePacket(std::uint8_t* buffer, int size, int* destination, int* source) {
    if (!gameStream()) return -1;
    return aread(gameStream(), buffer, size, destination, source);
}

int writeGamePacket(const std::uint8_t* data, int n, int destination, int source) {
    if (!gameStream()) return -1;
    return awrite(gameStream(), data, n, std::int16_t(destination), std::int16_t(source));
}
