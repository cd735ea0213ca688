// The NB codec on the framework's DataBlock, and the trace text of the record
// inside a P2A or A2P message.

#include "service/NbMessage.h"

#include "framework/DataBlock.h"
#include "framework/Message.h"

#include <cstring>
#include <string>

namespace {

std::uint8_t encodeBuffer[kNbEncodeBufferSize];
NbMessage replyRecord;

bool formatCarriedRecord(const DataBlock& record, std::int32_t length, std::string& out) {
    // Decoded into a record of its own, so that tracing a message never
    // overwrites the reply that a process is working on.
    if (length < 1 || length > record.length()) return false;
    NbMessage m;
    std::memset(&m, 0, sizeof m);
    if (decodeMessage(record.data(), m, length) != length) return false;
    char text[kNbTextSize];
    formatMessage(m, text);
    out = text;
    return true;
}

} // namespace

void installNbTraceFormatter() {
    setRecordFormatter(formatCarriedRecord);
}

int encodeBlock(const NbMessage& message, DataBlock& block) {
    int n = encodeMessage(message, encodeBuffer, sizeof encodeBuffer);
    if (n == 0) return 0;
    block.assign(encodeBuffer, n);
    return n;
}

NbMessage* decodeBlock(const DataBlock& block, std::int32_t length) {
    if (length < 1 || length > block.length()) return nullptr;
    return decodeMessage(block.data(), replyRecord, length) == length ? &replyRecord : nullptr;
}
