/*
 * Writes and reads the message header and prints messages for traces. readMessage takes kind, from
 * and to in the order writeHeader put them and leaves the Block at the body. printMessage asks the
 * installed formatter for the text of P2A and A2P records and uses printBody for other messages.
 */
#include "framework/Message.h"

#include "framework/Block.h"
#include "framework/ErrorList.h"
#include "framework/MessageCatalogue.h"
#include "framework/Messages.h"

#include <ostream>

namespace {
RecordFormatter installedFormatter = nullptr;
}

Message::~Message() = default;

void Message::writeHeader(Block& b) const {
    b.outshort(kind_);
    // An address above 16 bits is cut: 65537 goes out as 1.
    b.outshort(static_cast<int16_t>(from_.value()));
    b.outshort(static_cast<int16_t>(to_.value()));
}

Message* readMessage(Block& b, ErrorList* errors, bool (*accept)(int16_t kind)) {
    int16_t kind = b.inshort();
    Message* m;
    // A kind outside the catalogue skips accept and goes to create, which records the error
    // itself, so either path adds it once.
    if (accept && messageKindInfo(kind) && !accept(kind)) {
        if (errors) errors->add(ErrMessage, "unknown message");
        m = new Munknown;
    } else {
        m = Message::create(kind, errors);
    }
    m->setFrom(Address(b.inshort()));
    m->setTo(Address(b.inshort()));
    return m;
}

void setRecordFormatter(RecordFormatter formatter) {
    installedFormatter = formatter;
}

RecordFormatter recordFormatter() {
    return installedFormatter;
}

std::ostream& printMessage(std::ostream& os, const Message& m) {
    const char* name = messageName(m.kind());
    if (name) {
        // The trace shows to before from, the reverse of the header order.
        os << name << '[' << static_cast<uint32_t>(m.to().value()) << ','
           << static_cast<uint32_t>(m.from().value()) << ']';
    } else {
        os << "An unrecognised message - m.kind = " << m.kind() << " --- ";
    }
    const DataBlock* record = nullptr;
    int32_t length = 0;
    if (auto* p = dynamic_cast<const P2A*>(&m)) {
        record = &p->record;
        length = p->length;
    } else if (auto* q = dynamic_cast<const A2P*>(&m)) {
        record = &q->record;
        length = q->length;
    }
    if (record) {
        std::string text;
        // The fallback also replaces whatever a failing formatter left in the text.
        if (!installedFormatter || !installedFormatter(*record, length, text))
            text = "Unrecognised NB message";
        os << '[' << text << ']';
    } else {
        Message::printBody(os, m);
    }
    return os;
}

std::ostream& operator<<(std::ostream& os, const Message& m) {
    return printMessage(os, m);
}
