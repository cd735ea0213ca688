/*
 * Encodes, decodes and traces service messages from one set of tables instead of code per type.
 * Each layout array lists a message's fields in wire order, NbMessages.def ties a type number to a
 * name and a layout, and the three functions look up nbTypes[m.type] and walk its fields. A change
 * to a layout therefore changes the bytes sent, the bytes accepted and the trace text together. A
 * new field kind needs a case in all three switches.
 */
#include "service/NbMessage.h"

#include "service/TraceText.h"
#include "service/WireFormat.h"

#include <cstring>

namespace {

enum class NbFieldKind : std::uint8_t {
    U32,    // 4 bytes, traced as a signed number
    Text,   // length-prefixed text in a `size`-byte buffer
    Cmd,    // 1 byte, traced as 0-255
    Sized,  // u32 count (at most 4096), a reserved byte, then that many bytes
    Player, // one `player` record
};

// Describes one field by its place in NbMessage, so the loops can reach it without knowing which
// union member is in use.
struct NbField {
    const char* trace;
    NbFieldKind kind;
    std::uint16_t offset;     // of the member in NbMessage
    std::uint16_t size;       // text buffer size
    std::uint16_t dataOffset; // Sized: the pointer member
};

#define AT(member) std::uint16_t(offsetof(NbMessage, member))
// The member's spelling doubles as its trace label, so U32F(u.io.fid) with the value 3 is traced
// as " u.io.fid=3". Renaming a member changes the trace.
#define U32F(member)                                                                               \
    { #member, NbFieldKind::U32, AT(member), 4, 0 }
#define TEXTF(member, n)                                                                           \
    { #member, NbFieldKind::Text, AT(member), n, 0 }
// Here offset locates the count and dataOffset the pointer to the bytes. The count must be a
// 32-bit member, because it is loaded and stored as one.
#define SIZEDF(count, data)                                                                        \
    { #count, NbFieldKind::Sized, AT(count), 4, AT(data) }

// The label is empty because formatArrivingPlayer writes a label for each part of the record
// itself.
const NbField layoutPlayer[] = {{"", NbFieldKind::Player, AT(u.player), 0, 0}};
const NbField layoutObject[] = {TEXTF(u.obj.object, 41), SIZEDF(u.obj.size, u.obj.body)};
const NbField layoutOpenRequest[] = {U32F(u.open.fid), TEXTF(u.open.name, 128),
                                     TEXTF(u.open.filter, 128)};
// The record holds count before offset; the bytes carry offset first.
const NbField layoutReadRequest[] = {U32F(u.io.fid), U32F(u.io.offset), U32F(u.io.count)};
const NbField layoutFid[] = {U32F(u.fid)};
const NbField layoutId[] = {U32F(u.id)};
const NbField layoutChoice[] = {U32F(u.choice.pid), TEXTF(u.choice.nick, 21),
                                TEXTF(u.choice.reason, 128)};
const NbField layoutChoiceNoReason[] = {U32F(u.choice.pid), TEXTF(u.choice.nick, 21)};
const NbField layoutMsg[] = {TEXTF(u.msg.nick, 21), TEXTF(u.msg.text, 128)};
const NbField layoutParam[] = {U32F(u.param.pid), TEXTF(u.param.name, 16),
                               TEXTF(u.param.value, 16)};
// An array cannot have zero elements, so a message without fields uses a null pointer. It selects
// the second countOf, which gives 0, and the loops then never touch the pointer.
constexpr std::nullptr_t layoutNone = nullptr;
const NbField layoutStart[] = {U32F(u.match.offer)};
const NbField layoutPlay[] = {U32F(u.match.offer), U32F(u.match.matchid)};
const NbField layoutEndPlay[] = {U32F(u.match.matchid), TEXTF(u.match.reason, 128)};
const NbField layoutLeave[] = {U32F(u.leave.id), TEXTF(u.leave.nick, 21),
                               TEXTF(u.leave.reason, 128)};
const NbField layoutArrive[] = {U32F(u.arrive.id), U32F(u.arrive.status), TEXTF(u.arrive.nick, 21)};
const NbField layoutOpenReply[] = {U32F(u.open.fid), U32F(u.open.seq), U32F(u.open.size)};
const NbField layoutReadReply[] = {U32F(u.io.fid), SIZEDF(u.io.count, u.io.data)};
const NbField layoutCloseReply[] = {U32F(u.open.fid), U32F(u.open.seq)};
const NbField layoutError[] = {{"u.error.cmd", NbFieldKind::Cmd, AT(u.error.cmd), 1, 0},
                               TEXTF(u.error.reason, 128)};

#undef AT
#undef U32F
#undef TEXTF
#undef SIZEDF

// The count is narrowed to 8 bits, so a layout may have at most 255 fields.
template <std::size_t N>
constexpr std::uint8_t countOf(const NbField (&)[N]) {
    return std::uint8_t(N);
}
constexpr std::uint8_t countOf(std::nullptr_t) {
    return 0;
}

struct NbTypeInfo {
    const char* name;
    const NbField* fields;
    std::uint8_t count;
};

// The type number is not used in a row, yet rows are looked up by it. NbMessages.def must
// therefore list the types in ascending order from 0 without gaps: type 7 has to be the eighth
// entry.
const NbTypeInfo nbTypes[kNbMessageTypes] = {
#define PX_NB(type, Name, Layout) {#Name, layout##Layout, countOf(layout##Layout)},
#include "service/NbMessages.def"
#undef PX_NB
};

char* at(NbMessage& m, std::uint16_t offset) {
    return reinterpret_cast<char*>(&m) + offset;
}
const char* at(const NbMessage& m, std::uint16_t offset) {
    return reinterpret_cast<const char*>(&m) + offset;
}

template <class T>
T load(const NbMessage& m, std::uint16_t offset) {
    // Copying with memcpy keeps the access valid whatever the member's type and alignment.
    T v;
    std::memcpy(&v, at(m, offset), sizeof v);
    return v;
}

template <class T>
void store(NbMessage& m, std::uint16_t offset, T v) {
    std::memcpy(at(m, offset), &v, sizeof v);
}

// The service's player record inside Parrive: numeric flags, no password.
void formatArrivingPlayer(const ::player& p, TraceText& t) {
    auto text = [&t](const char* name, const char* s, std::size_t n) {
        // strnlen stops at the buffer's end, so a text that fills its buffer without a NUL is
        // still printed within bounds.
        t.add(" %s='%.*s'", name, int(strnlen(s, n)), s);
    };
    t.add(" id=%d", int(p.id));
    text("nickname", p.nickname, sizeof p.nickname);
    // Going through unsigned char shows a flag byte of 0xFF as 255, also where char is signed.
    t.add(" suspect=%d", int(static_cast<unsigned char>(p.suspect)));
    t.add(" blacklisted=%d", int(static_cast<unsigned char>(p.blacklisted)));
    text("firstname", p.firstname, sizeof p.firstname);
    text("lastname", p.lastname, sizeof p.lastname);
    text("address1", p.address1, sizeof p.address1);
    text("address2", p.address2, sizeof p.address2);
    text("address3", p.address3, sizeof p.address3);
    text("address4", p.address4, sizeof p.address4);
    text("postcode", p.postcode, sizeof p.postcode);
    text("cv", p.cv, sizeof p.cv);
    text("callbacknumber", p.callbacknumber, sizeof p.callbacknumber);
    t.add(" sendmarketing=%d", int(static_cast<unsigned char>(p.sendmarketing)));
}

} // namespace

const char* nbTypeName(int type) {
    return type >= 0 && type < kNbMessageTypes ? nbTypes[type].name : nullptr;
}

int encodeMessage(const NbMessage& m, std::uint8_t* out, std::size_t cap) {
    WireWriter w(out, cap);
    w.u8(m.type);
    if (m.type < kNbMessageTypes) {
        const NbTypeInfo& info = nbTypes[m.type];
        for (int i = 0; i < info.count; ++i) {
            const NbField& f = info.fields[i];
            switch (f.kind) {
            case NbFieldKind::U32:
                w.u32(load<std::uint32_t>(m, f.offset));
                break;
            case NbFieldKind::Text:
                w.text(at(m, f.offset), f.size);
                break;
            case NbFieldKind::Cmd:
                w.u8(load<std::uint8_t>(m, f.offset));
                break;
            case NbFieldKind::Sized: {
                std::uint32_t n = load<std::uint32_t>(m, f.offset);
                w.u32(n);
                if (n > kNbMaxBody) return 0;
                // With a count of 3 this field takes 4 + 1 + 3 = 8 bytes. A whole layoutReadReply
                // message is then 1 for the type, 4 for fid and 8 here, 13 in all.
                const std::uint8_t* data = load<const std::uint8_t*>(m, f.dataOffset);
                if (n && !data) return 0;
                w.u8(0); // reserved
                w.bytes(data, n);
                break;
            }
            case NbFieldKind::Player: {
                // encodePlayer is told no capacity, so this buffer must hold the longest encoding
                // of a player.
                std::uint8_t rec[kNbMaxBody];
                int n = encodePlayer(&m.u.player, rec);
                w.bytes(rec, std::size_t(n));
                break;
            }
            }
        }
    }
    // The single writes are not checked one by one; a failed write shows up here and turns the
    // whole result into 0.
    return w.ok() ? int(w.position()) : 0;
}

int decodeMessage(const std::uint8_t* in, NbMessage& m, std::int32_t length) {
    if (length < 1 || !in) return 0;
    m.type = in[0];
    // The reader starts after the type byte, so its positions count from in + 1.
    WireReader r(in + 1, std::size_t(length) - 1);
    if (m.type < kNbMessageTypes) {
        const NbTypeInfo& info = nbTypes[m.type];
        for (int i = 0; i < info.count; ++i) {
            const NbField& f = info.fields[i];
            switch (f.kind) {
            case NbFieldKind::U32: {
                std::uint32_t v;
                if (!r.u32(v)) return 0;
                store(m, f.offset, v);
                break;
            }
            case NbFieldKind::Text:
                if (!r.text(at(m, f.offset), f.size)) return 0;
                break;
            case NbFieldKind::Cmd: {
                std::uint8_t v;
                if (!r.u8(v)) return 0;
                store(m, f.offset, v);
                break;
            }
            case NbFieldKind::Sized: {
                std::uint32_t n;
                if (!r.u32(n)) return 0;
                // Stored before the limit is checked, so after a failure the record can hold a new
                // count beside an old pointer. Callers must not use the record when the result is
                // 0.
                store(m, f.offset, n);
                if (n > kNbMaxBody || !r.skip(1)) return 0;
                const std::uint8_t* data;
                if (!r.view(data, n)) return 0;
                // No bytes are copied: the input buffer must stay alive and unchanged for as long
                // as the body is read through this pointer.
                store(m, f.dataOffset, data);
                break;
            }
            case NbFieldKind::Player: {
                int n =
                    decodePlayer(in + 1 + r.position(), &m.u.player, std::int32_t(r.remaining()));
                if (n == 0 || !r.skip(std::size_t(n))) return 0;
                break;
            }
            }
        }
    }
    // Leftover bytes are an error. A layoutId message is 1 + 4 = 5 bytes, so a length of 6 leaves
    // one byte and gives 0. An unknown type passes only with a length of 1.
    return r.remaining() == 0 ? length : 0;
}

int formatMessage(const NbMessage& m, char* text, std::size_t cap) {
    TraceText t(text, cap);
    if (m.type >= kNbMessageTypes) {
        t.add("unknown(%d)", int(m.type));
        return t.length();
    }
    const NbTypeInfo& info = nbTypes[m.type];
    t.add("%s", info.name);
    for (int i = 0; i < info.count; ++i) {
        const NbField& f = info.fields[i];
        switch (f.kind) {
        case NbFieldKind::U32:
        case NbFieldKind::Sized:
            // For a Sized field this prints the count alone. Values are shown signed, so
            // 0xFFFFFFFF appears as -1.
            t.add(" %s=%d", f.trace, int(load<std::int32_t>(m, f.offset)));
            break;
        case NbFieldKind::Text: {
            const char* s = at(m, f.offset);
            t.add(" %s='%.*s'", f.trace, int(strnlen(s, f.size)), s);
            break;
        }
        case NbFieldKind::Cmd:
            t.add(" %s=%d", f.trace, int(load<std::uint8_t>(m, f.offset)));
            break;
        case NbFieldKind::Player:
            formatArrivingPlayer(m.u.player, t);
            break;
        }
    }
    return t.length();
}
