/*
 * Writes timestamped event lines and turns messages into one-line text. Log::line cleans its text
 * first; Transcript::record goes through describeMessage, which opens A2P and P2A with describeNb
 * and gives only the byte count of a form. Both classes borrow their stream by pointer and write
 * nothing while it is null.
 */
#include "matchmaker/Log.h"

#include "framework/Messages.h"
#include "service/NbMessage.h"

#include <ctime>
#include <ostream>
#include <sstream>

namespace matchmaker {

namespace {

std::string stamp() {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &tm);
    return text;
}

// Relies on the types from Pcreate to Pdelete, and from Rcreate to Rdelete, being numbered
// consecutively.
bool carriesRecord(std::uint8_t type) {
    return (type >= Pcreate && type <= Pdelete) || (type >= Rcreate && type <= Rdelete);
}

std::string describeNb(const DataBlock& block, std::int32_t length) {
    NbMessage nb{};
    // The block's length, the length sent beside it and the bytes the decoder consumed must all
    // agree; one trailing byte is enough to end here.
    if (length != block.length() || decodeMessage(block.data(), nb, length) != length)
        return " (does not decode)";
    char text[kNbTextSize];
    formatMessage(nb, text);
    std::string out = std::string(" ") + text;
    if (carriesRecord(nb.type)) {
        const RecordTableRow* row = tableByName(nb.u.obj.object);
        AnyRecord record{};
        // An unknown table, an empty body or a record that fails to decode only leaves the braces
        // out.
        if (row && nb.u.obj.size > 0 &&
            decodeRecord(*row, nb.u.obj.body, &record, std::int32_t(nb.u.obj.size)) > 0) {
            char fields[kRecordTextSize];
            formatRecord(*row, &record, fields);
            out += " {";
            out += fields;
            out += " }";
        }
    }
    return out;
}

} // namespace

void Log::line(std::uint32_t connection, const std::string& text) {
    if (!out_) return;
    // Names come from peers: one event stays one line.
    std::string clean = text;
    // Without the cast a signed char would make bytes from 0x80 up negative, and they would be
    // replaced too; "Ann\nBob" becomes "Ann?Bob".
    for (char& c : clean)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
    *out_ << stamp() << " #" << connection << ' ' << clean << std::endl;
}

std::string describeMessage(const Message& m) {
    std::ostringstream os;
    switch (m.kind()) {
    case A2P::Kind: {
        const auto& a = static_cast<const A2P&>(m);
        os << "A2P" << describeNb(a.record, a.length);
        break;
    }
    case P2A::Kind: {
        const auto& p = static_cast<const P2A&>(m);
        os << "P2A" << describeNb(p.record, p.length);
        break;
    }
    case CsubmitForm::Kind: {
        // Form fields may hold anything the user typed.
        const auto& f = static_cast<const CsubmitForm&>(m);
        os << "CsubmitForm[" << f.action << ",<" << f.data.length() << " bytes>]";
        break;
    }
    default:
        printMessage(os, m);
        break;
    }
    return os.str();
}

void Transcript::record(std::uint32_t connection, bool fromClient, const Message& m) {
    if (!out_) return;
    *out_ << '#' << connection << (fromClient ? " >> " : " << ") << describeMessage(m) << std::endl;
}

} // namespace matchmaker
