/*
 * Turns messages into envelope bytes and checks incoming bytes back into messages. On the way out,
 * the router writes into an in-memory stream whose contents encode() hands over. On the way in,
 * feed() only appends; next() takes at most one envelope per call, so it is called again until it
 * returns null with no error. The sequence count lives in the reader, so one reader belongs to one
 * connection.
 */
#include "matchmaker/Envelope.h"

#include "framework/Block.h"
#include "framework/Message.h"
#include "framework/MessageCatalogue.h"

namespace matchmaker {

namespace {

std::uint16_t be16(const std::string& b, std::size_t at) {
    // The casts to unsigned keep a byte of 0x80 or more from sign-extending into the high half:
    // 0x01 0x2C gives 300.
    return std::uint16_t(std::uint8_t(b[at]) << 8 | std::uint8_t(b[at + 1]));
}

} // namespace

std::int32_t EnvelopeWriter::Capture::write(const char* buffer, std::int32_t n) {
    bytes.assign(buffer, std::size_t(n));
    return n;
}

EnvelopeWriter::EnvelopeWriter()
    : capture_(&errors_), router_(&capture_, "P", &errors_, StreamRouter::isClientKind) {}

std::string EnvelopeWriter::encode(Message& m) {
    capture_.bytes.clear();
    router_.send(&m);
    // The router's list only reports; a failed encoding simply wrote nothing.
    errors_.init();
    std::string out;
    out.swap(capture_.bytes);
    return out;
}

void EnvelopeReader::feed(const std::string& bytes) {
    buffer_ += bytes;
}

std::unique_ptr<Message> EnvelopeReader::next(std::string& error) {
    error.clear();
    const std::size_t header = std::size_t(StreamRouter::EnvelopeSize);
    if (buffer_.size() < header) return nullptr;
    auto drop = [this, &error](const std::string& why) -> std::unique_ptr<Message> {
        error = why;
        buffer_.clear();
        return nullptr;
    };
    // Errors up to the checksum empty the whole buffer, since the length that would locate the
    // next envelope can't be relied on.
    if (be16(buffer_, 0) != std::uint16_t(StreamRouter::Magic)) return drop("bad magic");
    std::size_t length = be16(buffer_, 2);
    if (length < header + 6 || length > std::size_t(Block::RouterCapacity))
        return drop("bad length " + std::to_string(length));
    if (buffer_.size() < length) return nullptr;

    Block block(Block::RouterCapacity, nullptr);
    block.write(buffer_.data(), std::uint32_t(length));
    std::uint16_t checksum = be16(buffer_, 4);
    std::uint16_t seq = be16(buffer_, 6);
    // Read before the erase because the error text below needs it even when no message was built.
    auto kind = std::int16_t(be16(buffer_, header));
    buffer_.erase(0, length);
    if (std::uint16_t(StreamRouter::checksum(block)) != checksum) {
        buffer_.clear();
        error = "bad checksum";
        return nullptr;
    }
    // 0 starts the count again at any time; otherwise the next number is due.
    if (seq != 0 && seq != expected_) {
        error =
            "sequence " + std::to_string(seq) + " where " + std::to_string(expected_) + " was due";
        // Counting resumes from the number received, so a gap is reported once: with 5 due and 7
        // arriving, this envelope is lost and 8 is due next.
        expected_ = std::uint16_t(seq + 1);
        return nullptr;
    }
    expected_ = std::uint16_t(seq + 1);
    for (int i = 0; i < 4; ++i)
        block.inshort();
    ErrorList errors;
    std::unique_ptr<Message> m(readMessage(block, &errors, StreamRouter::isClientKind));
    if (errors.lastCode() != 0) {
        const char* name = messageName(kind);
        error = std::string("kind ") + std::to_string(kind) +
                (name ? std::string(" (") + name + ")" : "") + " is not one a client sends";
        return nullptr;
    }
    std::uint32_t before = block.errorCount();
    Message::readBody(block, *m);
    // Bytes left over after the body count as a failure too.
    if (block.errorCount() != before || !block.empty()) {
        error = std::string("a ") + messageName(kind) + " whose body does not decode";
        return nullptr;
    }
    return m;
}

} // namespace matchmaker
