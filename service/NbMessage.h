#pragma once
// One message of the service protocol (an NB message) and its byte codec.
// Requests travel inside A2P, replies and notices inside P2A. The codec
// handles every type in both directions, so a server uses it unchanged:
// decodeMessage what the client sent, encodeMessage the answer.

#include "service/Records.h"

#include <cstddef>
#include <cstdint>

class DataBlock;

enum NbMessageType : std::uint8_t {
#define PX_NB(type, Name, Layout) Name = type,
#include "service/NbMessages.def"
#undef PX_NB
};

inline constexpr int kNbMessageTypes = 55;
// Largest body or read count a message may carry.
inline constexpr std::uint32_t kNbMaxBody = 4096;
// The shared encoding buffer; holds the longest encoding with room to spare.
inline constexpr std::size_t kNbEncodeBufferSize = 4356;
// Room for the longest trace text (a Parrive with every field full) and its NUL.
inline constexpr std::size_t kNbTextSize = 1024;

struct NbObject {
    char object[41];
    std::uint32_t size;
    const std::uint8_t* body; // points into the decoded bytes / the caller's bytes
};
struct NbOpen {
    std::int32_t fid;
    std::int32_t seq;
    std::int32_t size;
    char name[128];
    char filter[128];
};
struct NbIo {
    std::int32_t fid;
    std::uint32_t count;
    std::int32_t offset;
    const std::uint8_t* data; // as NbObject::body
};
struct NbChoice {
    std::int32_t pid;
    char nick[21];
    char reason[128];
};
struct NbMsg {
    char nick[21];
    char text[128];
};
struct NbParam {
    std::int32_t pid;
    char name[16];
    char value[16];
};
struct NbMatch {
    std::int32_t offer;
    std::int32_t matchid;
    char reason[128];
};
struct NbLeave {
    std::int32_t id;
    char nick[21];
    char reason[128];
};
struct NbArrive {
    std::int32_t id;
    std::int32_t status;
    char nick[21];
};
struct NbError {
    std::uint8_t cmd;
    char reason[128];
};

// Fields of a member that a type does not carry keep what the record held.
struct NbMessage {
    std::uint8_t type;
    union {
        ::player player;
        NbObject obj;
        NbOpen open;
        NbIo io;
        std::int32_t fid;
        std::int32_t id;
        NbChoice choice;
        NbMsg msg;
        NbParam param;
        NbMatch match;
        NbLeave leave;
        NbArrive arrive;
        NbError error;
    } u;
};

// The name of a type ("Pread"), or null above 54.
const char* nbTypeName(int type);

// Writes the type byte and its fields into `out` (`cap` bytes) and returns the
// length; 0 for a body or read count above 4096 (or a null body with a count,
// or an output that is too small). A type above 54 is the type byte alone.
int encodeMessage(const NbMessage& message, std::uint8_t* out,
                  std::size_t cap = kNbEncodeBufferSize);

// Decodes exactly `length` bytes; returns `length`, or 0 when the bytes are
// not one whole message of their type. The type byte is stored first, and
// fields decoded before a fault stay written.
int decodeMessage(const std::uint8_t* in, NbMessage& message, std::int32_t length);

// Encodes through the shared buffer and assigns the bytes to `block`; returns
// the length, or 0 with `block` unchanged.
int encodeBlock(const NbMessage& message, DataBlock& block);

// Decodes the first `length` bytes of `block` into the shared reply record
// and returns it, or null. The record lives until the next decodeBlock.
NbMessage* decodeBlock(const DataBlock& block, std::int32_t length);

// The trace text: the type's name and " field=value" pieces (passwords and
// bodies left out); returns the characters written into `text` (`cap` bytes).
int formatMessage(const NbMessage& message, char* text, std::size_t cap = kNbTextSize);

// Makes the framework's message trace print the NB message inside every P2A
// and A2P (pxInit does this).
void installNbTraceFormatter();
