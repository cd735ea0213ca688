#pragma once
// What the generated catalogue knows about each message kind: its class name
// and its body fields in encoded order.

#include <cstdint>

enum class FieldType : uint8_t { Int16, Int32, String, DataBlock };

struct MessageField {
    FieldType type;
    const char* name;
    bool secret; // never printed in clear
};

struct MessageKindInfo {
    int16_t kind;
    const char* name;
    int32_t fieldCount;
    const MessageField* fields;
};

// Every catalogued kind, in ascending kind order.
extern const MessageKindInfo messageKinds[];
extern const int32_t messageKindTotal;

// The kind's entry; null for a kind outside the catalogue.
const MessageKindInfo* messageKindInfo(int16_t kind);
// The kind's class name; null for a kind outside the catalogue.
const char* messageName(int16_t kind);
