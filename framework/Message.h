#pragma once
// Base of every message class. The classes of the 207 kinds, one per kind,
// are generated into "framework/Messages.h"; this header holds the base, the
// six-byte header and the printer.

#include "framework/Address.h"

#include <cstdint>
#include <iosfwd>
#include <string>

class Block;
class DataBlock;
class ErrorList;

class Message {
public:
    virtual ~Message();

    int16_t kind() const { return kind_; }
    Address from() const { return from_; }
    Address to() const { return to_; }
    void setFrom(Address a) { from_ = a; }
    void setTo(Address a) { to_ = a; }

    // Kind, then the low 16 bits of from and of to, big-endian.
    void writeHeader(Block& b) const;

    // A new object of the kind's class; for a kind outside the catalogue,
    // records ErrMessage "unknown message" and gives an Munknown. Never null.
    static Message* create(int16_t kind, ErrorList* errors);
    // The body fields of the message's kind in catalogue order; failures show
    // only in the Block's error list. Always 0.
    static int writeBody(Block& b, const Message& m);
    // Reads the body fields of the object's own kind. Always 0.
    static int readBody(Block& b, Message& m);
    // "[f1,f2,...]", "[]" for a kind without fields, nothing outside the catalogue.
    static void printBody(std::ostream& os, const Message& m);
    // Bytes the body encodes to (a null String counts 0).
    static int32_t bodyLength(const Message& m);

protected:
    explicit Message(int16_t kind) : kind_(kind) {}
    Message(const Message&) = default;
    Message& operator=(const Message&) = default;

private:
    int16_t kind_;
    Address from_;
    Address to_;
};

// Reads a header, creates the object of its kind and sets its addresses; the
// body is read afterwards with Message::readBody. When `accept` is given, a
// catalogued kind it refuses is treated like a kind outside the catalogue.
Message* readMessage(Block& b, ErrorList* errors, bool (*accept)(int16_t kind) = nullptr);

// The one-line trace form: Name[to,from][body], without a line end.
std::ostream& printMessage(std::ostream& os, const Message& m);
std::ostream& operator<<(std::ostream& os, const Message& m);

// Writes the trace text of the service record that a P2A or A2P carries into
// `out`; false when the bytes hold no record. Installed by the service layer.
using RecordFormatter = bool (*)(const DataBlock& record, int32_t length, std::string& out);
void setRecordFormatter(RecordFormatter formatter);
RecordFormatter recordFormatter();
