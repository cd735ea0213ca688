#pragma once
// Game-data packets: a 6-byte little-endian header {length of the whole
// packet, destination, source} and the payload, read and written on a stream
// directly, outside router "C". The game stream is the stream the client API
// uses for them, kept in slot 20 of fidTable.

#include <cstdint>

struct StreamHead;

// Reads until n bytes are in; fewer when a read gives 0, -1 when one fails.
int areadn(StreamHead* stream, std::uint8_t* buffer, int n);
// One packet: the payload length; 0 for an empty packet or a stream that
// ends inside it; -1 for a read error, a header length below 6 or a payload
// longer than `size`. Destination and source come from the header (0 when
// the stream ends before a whole header).
int aread(StreamHead* stream, std::uint8_t* buffer, int size, int* destination, int* source);
// One packet in one gather write: n, or -1 when the stream takes less (or the
// payload does not fit the 16-bit length).
int awrite(StreamHead* stream, const std::uint8_t* data, int n, int destination, int source);

inline constexpr int kGameHeaderSize = 6;
inline constexpr int kMaxGamePayload = 65535 - kGameHeaderSize;

void setGameStream(StreamHead* stream);
StreamHead* gameStream();
// Forgets the game stream when it is the stream that is going away.
void clearGameStream(StreamHead* stream);
// Bytes ready on the game stream; negative when it has failed or there is none.
int gameDataAvailable();
int readGamePacket(std::uint8_t* buffer, int size, int* destination, int* source);
int writeGamePacket(const std::uint8_t* data, int n, int destination, int source);
