/*
 * Collects errors as records and hands them out as bracketed text, oldest first. add looks up the
 * kind in a fixed table for its return code and format; nextText takes a record off the list,
 * formats it and deletes it. When memory runs out, failed_ stands in for the record that could not
 * be kept, so the loss can still be reported.
 */
#include "framework/ErrorList.h"

#include <cstdlib>
#include <cstring>
#include <new>

const ErrorKind errorKinds[] = {
    {0, -1, "Error - `%s'"},
    {1, -2, "Feature `%s' is not yet implemented"},
    {2, -3, "Out of memory in %s"},
    {3, -4, "Internal error in `%s'"},
    {5, -5, "Communication failure: `%s'"},
    {6, -6, "Buffer problem: `%s'"},
    {7, -7, "Message problem: `%s'"},
    {8, -8, "Parameter problem: `%s'"},
    {9, -9, "Noticeboard problem: `%s'"},
    {-1, 0, nullptr},
};

const ErrorKind* findErrorKind(uint8_t kind) {
    // The row with kind -1 ends the search, so it must stay last. A kind without a row, such as 4,
    // gives null, which callers must handle.
    for (const ErrorKind* row = errorKinds; row->kind >= 0; ++row)
        if (row->kind == kind) return row;
    return nullptr;
}

ErrorRecord::ErrorRecord(uint8_t k, const char* t, int32_t o)
    : kind(k), entry(findErrorKind(k)), text(const_cast<char*>(t)), owned(o) {}

ErrorRecord::~ErrorRecord() {
    // Owned text is released with free, so it must come from malloc or strdup, not from new.
    if (owned) std::free(text);
}

ErrorList::ErrorList() : failed_(0), lastCode_(0) {}

ErrorList::~ErrorList() = default;

ErrorList::ErrorList(const ErrorList& other) : failed_(0), lastCode_(0) {
    *this = other;
}

ErrorList& ErrorList::operator=(const ErrorList& other) {
    if (this == &other) return *this;
    records_.clear();
    for (int32_t i = 0; i < other.records_.count(); ++i) {
        const ErrorRecord* r = other.records_.at(i);
        if (!r) {
            records_.append(nullptr);
            continue;
        }
        // Each text is duplicated and marked owned, so the copy does not depend on the lifetime of
        // the other list's strings.
        char* copy = strdup(r->text ? r->text : "");
        ErrorRecord* mine = copy ? new (std::nothrow) ErrorRecord(r->kind, copy, 1) : nullptr;
        if (!mine) {
            std::free(copy);
            records_.append(nullptr);
        } else if (!records_.append(mine)) {
            delete mine;
        }
    }
    failed_ = other.failed_;
    lastCode_ = other.lastCode_;
    return *this;
}

int32_t ErrorList::add(uint8_t kind, const char* text, int32_t owned) {
    // Null text is replaced by a literal, and owned is forced to 0 so that the literal is never
    // freed.
    ErrorRecord* r = new (std::nothrow) ErrorRecord(kind, text ? text : "", text ? owned : 0);
    if (!r) {
        // No record exists to take over the owned text, so it is freed here.
        if (owned) std::free(const_cast<char*>(text));
        lastCode_ = -1;
        failed_ = 1;
        records_.append(nullptr);
        return lastCode_;
    }
    lastCode_ = r->entry ? r->entry->code : -1;
    if (!records_.append(r)) {
        lastCode_ = -1;
        failed_ = 1;
        delete r;
    }
    return lastCode_;
}

ErrorRecord* ErrorList::takeFirst() {
    if (records_.count() <= 0) return nullptr;
    return records_.release(0);
}

int32_t ErrorList::nextText(String& out) {
    ErrorRecord* r = takeFirst();
    if (!r) {
        // No record was obtained: either nothing is left to report, or an allocation failure is
        // pending. Clearing failed_ makes that notice appear once.
        if (!failed_) return 0;
        out = "[Cannot Allocate Memory for Error Message]";
        failed_ = 0;
        return 1;
    }
    // "[" + inner + "]" in at most 199 characters.
    constexpr size_t innerMax = 197;
    // Three extra bytes hold the two brackets and the final zero.
    char buf[innerMax + 3];
    size_t n = 0;
    auto put = [&](const char* s, size_t len) {
        for (size_t i = 0; i < len && n < innerMax; ++i)
            buf[1 + n++] = s[i];
    };
    const char* format = r->entry ? r->entry->format : "unknown error code, msg = '%s'";
    const char* text = r->text ? r->text : "";
    // The format is split by hand at its %s, so percent signs in the text stay literal. Kind 6
    // with "read underflow" gives [Buffer problem: `read underflow'].
    const char* hole = std::strstr(format, "%s");
    if (hole) {
        put(format, static_cast<size_t>(hole - format));
        put(text, std::strlen(text));
        put(hole + 2, std::strlen(hole + 2));
    } else {
        put(format, std::strlen(format));
    }
    buf[0] = '[';
    buf[1 + n] = ']';
    buf[2 + n] = 0;
    delete r;
    out = buf;
    return 1;
}

void ErrorList::clearRecords() {
    records_.clear();
}

void ErrorList::init() {
    records_.clear();
    failed_ = 0;
    lastCode_ = 0;
}
