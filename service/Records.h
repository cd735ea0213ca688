#pragma once
// The 22 database records of the service: in-memory layout, byte encoding,
// trace text, and the table that maps codes to table names. Expanded from
// Records.def; the same codec serves the client and a server.

#include <cstddef>
#include <cstdint>

// ---- the record structs: `user`, `echo`, ... `instanceplayer` ----
#define I32(f) std::int32_t f;
#define I16(f) std::int16_t f;
#define CH(f) char f;
#define TXT(f, n) char f[n];
#define PWD(f, n) char f[n];
#define PX_RECORD(code, name, Codec, fields)                                                       \
    struct name {                                                                                  \
        fields                                                                                     \
    };
#include "service/Records.def"
#undef PX_RECORD
#undef I32
#undef I16
#undef CH
#undef TXT
#undef PWD

// Table codes, as the client API takes them (pxCreate(TablePlayer, ...)).
enum TableCode : std::uint8_t {
#define PX_RECORD(code, name, Codec, fields) Table##Codec = code,
#include "service/Records.def"
#undef PX_RECORD
};

inline constexpr int kRecordTypes = 22;
// Room for the longest record trace text (a full `player`) and its NUL.
inline constexpr std::size_t kRecordTextSize = 650;

enum class FieldKind : std::uint8_t { Int32, Int16, Char, Text, Secret };

struct RecordField {
    const char* name;
    FieldKind kind;
    std::uint16_t offset; // in the struct
    std::uint16_t size;   // buffer size of a text, else the width
};

// One row of `recordTable`: code, table name and what the codec needs.
struct RecordTableRow {
    std::uint8_t code;
    const char* name;
    const RecordField* fields;
    std::uint8_t fieldCount;
    std::uint16_t recordSize; // bytes of the struct in memory
    std::uint16_t slotSize;   // longest encoding: fixed fields + (2 + n) per text
};

extern const RecordTableRow recordTable[kRecordTypes];

// Row by code (compared as one byte) or by exact, case-sensitive name; null
// when there is none.
const RecordTableRow* tableByCode(int code);
const RecordTableRow* tableByName(const char* name);

// Generic codec over a row. The decoder reads one record from the start of
// `in`, never more than `remaining` bytes, and returns the bytes it took, 0
// when the record is invalid or cut short (fields before the fault stay
// written). The encoder writes at most the slot size and returns the count.
// The formatter writes " name=value" pieces (passwords left out) and returns
// the characters written; `cap` bytes are available at `text`.
int decodeRecord(const RecordTableRow& row, const std::uint8_t* in, void* record,
                 std::int32_t remaining);
int encodeRecord(const RecordTableRow& row, const void* record, std::uint8_t* out);
int formatRecord(const RecordTableRow& row, const void* record, char* text,
                 std::size_t cap = kRecordTextSize);

// Typed entry points: decodeUser, encodeUser, formatUser ... formatInstanceplayer.
#define PX_RECORD(code, name, Codec, fields)                                                       \
    int decode##Codec(const std::uint8_t* in, name* record, std::int32_t remaining);               \
    int encode##Codec(const name* record, std::uint8_t* out);                                      \
    int format##Codec(const name* record, char* text);
#include "service/Records.def"
#undef PX_RECORD

// Any one record; large enough for the largest (`player`).
union AnyRecord {
#define PX_RECORD(code, name, Codec, fields) ::name name;
#include "service/Records.def"
#undef PX_RECORD
};
