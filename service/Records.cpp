/*
 * Encodes, decodes and traces fixed-layout records from descriptions generated out of Records.def.
 * The list is included several times with different macro meanings: first for the field arrays,
 * then for the longest encoded sizes, then for the table rows, and last for typed functions per
 * record. Those functions only pick a row and call decodeRecord, encodeRecord or formatRecord,
 * which walk its fields in order. The order of fields in the list is therefore the order of the
 * bytes.
 */
#include "service/Records.h"

#include "service/TraceText.h"
#include "service/WireFormat.h"

#include <cstring>

namespace {

// ---- field descriptors, one array per record ----
#define I32(f) {#f, FieldKind::Int32, std::uint16_t(offsetof(Rec, f)), 4},
// The trailing comma is part of the macro, because the list writes a record's fields one after
// another with nothing between them.
#define I16(f) {#f, FieldKind::Int16, std::uint16_t(offsetof(Rec, f)), 2},
#define CH(f) {#f, FieldKind::Char, std::uint16_t(offsetof(Rec, f)), 1},
#define TXT(f, n) {#f, FieldKind::Text, std::uint16_t(offsetof(Rec, f)), n},
#define PWD(f, n) {#f, FieldKind::Secret, std::uint16_t(offsetof(Rec, f)), n},
// A namespace per record lets each one reuse the names Rec and list; the field macros rely on Rec
// to compute offsets in the right struct.
#define PX_RECORD(code, name, Codec, fields)                                                       \
    namespace fields_##name {                                                                      \
        using Rec = ::name;                                                                        \
        const RecordField list[] = {fields};                                                       \
    }
#include "service/Records.def"
#undef PX_RECORD
#undef I32
#undef I16
#undef CH
#undef TXT
#undef PWD

// Longest encoding: fixed widths, plus the 2-byte prefix of each text.
#define I32(f) +4
#define I16(f) +2
#define CH(f) +1
#define TXT(f, n) +(2 + n)
#define PWD(f, n) +(2 + n)
// The leading 0 starts a sum that the field macros continue. An I32 followed by a TXT of 21 bytes
// becomes 0 + 4 + (2 + 21) = 27.
#define PX_RECORD(code, name, Codec, fields) constexpr std::uint16_t slot_##name = 0 fields;
#include "service/Records.def"
#undef PX_RECORD
#undef I32
#undef I16
#undef CH
#undef TXT
#undef PWD

template <class T>
T load(const void* record, const RecordField& f) {
    T v;
    // Using memcpy keeps the access valid whatever the field's alignment in the record.
    std::memcpy(&v, static_cast<const char*>(record) + f.offset, sizeof v);
    return v;
}

template <class T>
void store(void* record, const RecordField& f, T v) {
    std::memcpy(static_cast<char*>(record) + f.offset, &v, sizeof v);
}

} // namespace

// Rows are looked up by position with the code as index, so Records.def must list its codes in
// ascending order from 0 without gaps.
const RecordTableRow recordTable[kRecordTypes] = {
#define PX_RECORD(code, name, Codec, fields)                                                       \
    {code,                                                                                         \
     #name,                                                                                        \
     fields_##name::list,                                                                          \
     std::uint8_t(sizeof fields_##name::list / sizeof(RecordField)),                               \
     std::uint16_t(sizeof(::name)),                                                                \
     slot_##name},
#include "service/Records.def"
#undef PX_RECORD
};

const RecordTableRow* tableByCode(int code) {
    std::uint8_t c = std::uint8_t(code);
    return c < kRecordTypes ? &recordTable[c] : nullptr;
}

const RecordTableRow* tableByName(const char* name) {
    if (!name) return nullptr;
    // Names must match exactly, including case.
    for (const RecordTableRow& row : recordTable)
        if (std::strcmp(row.name, name) == 0) return &row;
    return nullptr;
}

int decodeRecord(const RecordTableRow& row, const std::uint8_t* in, void* record,
                 std::int32_t remaining) {
    // Unlike decodeMessage, this accepts bytes after the record and returns how many it used, so a
    // caller can go on from there. On failure it returns 0, and the fields already read stay
    // written.
    if (!in || remaining <= 0) return 0;
    WireReader r(in, std::size_t(remaining));
    for (int i = 0; i < row.fieldCount; ++i) {
        const RecordField& f = row.fields[i];
        switch (f.kind) {
        case FieldKind::Int32: {
            std::uint32_t v;
            if (!r.u32(v)) return 0;
            // The reader delivers unsigned values; the cast restores the sign, so 0xFFFFFFFF
            // becomes -1.
            store(record, f, std::int32_t(v));
            break;
        }
        case FieldKind::Int16: {
            std::uint16_t v;
            if (!r.u16(v)) return 0;
            store(record, f, std::int16_t(v));
            break;
        }
        case FieldKind::Char: {
            std::uint8_t v;
            if (!r.u8(v)) return 0;
            store(record, f, char(v));
            break;
        }
        case FieldKind::Text:
        // A Secret travels exactly like a Text; the two differ only in formatRecord.
        case FieldKind::Secret:
            if (!r.text(static_cast<char*>(record) + f.offset, f.size)) return 0;
            break;
        }
    }
    return int(r.position());
}

int encodeRecord(const RecordTableRow& row, const void* record, std::uint8_t* out) {
    // The row's longest encoding serves as the capacity, so the caller's buffer must have at least
    // slotSize bytes.
    WireWriter w(out, row.slotSize);
    for (int i = 0; i < row.fieldCount; ++i) {
        const RecordField& f = row.fields[i];
        switch (f.kind) {
        case FieldKind::Int32:
            w.u32(std::uint32_t(load<std::int32_t>(record, f)));
            break;
        case FieldKind::Int16:
            w.u16(std::uint16_t(load<std::int16_t>(record, f)));
            break;
        case FieldKind::Char:
            w.u8(std::uint8_t(load<char>(record, f)));
            break;
        case FieldKind::Text:
        case FieldKind::Secret:
            w.text(static_cast<const char*>(record) + f.offset, f.size);
            break;
        }
    }
    return int(w.position());
}

int formatRecord(const RecordTableRow& row, const void* record, char* text, std::size_t cap) {
    TraceText t(text, cap);
    for (int i = 0; i < row.fieldCount; ++i) {
        const RecordField& f = row.fields[i];
        switch (f.kind) {
        case FieldKind::Int32:
            t.add(" %s=%d", f.name, int(load<std::int32_t>(record, f)));
            break;
        case FieldKind::Int16:
            t.add(" %s=%d", f.name, int(load<std::int16_t>(record, f)));
            break;
        case FieldKind::Char: {
            char c = load<char>(record, f);
            // A zero character printed with %c would put a NUL into the text and cut the trace
            // short there, so it is shown as empty quotes.
            if (c)
                t.add(" %s='%c'", f.name, c);
            else
                t.add(" %s=''", f.name);
            break;
        }
        case FieldKind::Text: {
            const char* s = static_cast<const char*>(record) + f.offset;
            // The length is bounded by the field size, since a full field may have no NUL.
            t.add(" %s='%.*s'", f.name, int(strnlen(s, f.size)), s);
            break;
        }
        // Neither the value nor the field's name appears in the trace.
        case FieldKind::Secret:
            break;
        }
    }
    return t.length();
}

// The functions are named after Codec, not after the record. The format function passes no
// capacity, so its text buffer must be as large as formatRecord's default.
#define PX_RECORD(code, name, Codec, fields)                                                       \
    int decode##Codec(const std::uint8_t* in, name* record, std::int32_t remaining) {              \
        return decodeRecord(recordTable[code], in, record, remaining);                             \
    }                                                                                              \
    int encode##Codec(const name* record, std::uint8_t* out) {                                     \
        return encodeRecord(recordTable[code], record, out);                                       \
    }                                                                                              \
    int format##Codec(const name* record, char* text) {                                            \
        return formatRecord(recordTable[code], record, text);                                      \
    }
#include "service/Records.def"
#undef PX_RECORD
