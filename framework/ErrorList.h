#pragma once
// Errors are collected, never thrown. A list's last code stays non-zero from
// its first error on, which is how holders know to stop using a router.

#include "framework/PtrVector.h"
#include "framework/String.h"

#include <cstdint>

// Error kinds; there is no kind 4.
constexpr uint8_t ErrGeneral = 0;
constexpr uint8_t ErrNotImplemented = 1;
constexpr uint8_t ErrNoMemory = 2;
constexpr uint8_t ErrInternal = 3;
constexpr uint8_t ErrComms = 5;
constexpr uint8_t ErrBuffer = 6;
constexpr uint8_t ErrMessage = 7;
constexpr uint8_t ErrParameter = 8;
constexpr uint8_t ErrNoticeboard = 9;

struct ErrorKind {
    int8_t kind; // negative ends the table
    int32_t code;
    const char* format; // one %s for the error text
};

// The kind rows in search order, ended by a row of kind -1 (0xFF).
extern const ErrorKind errorKinds[];

// The kind's row, or null when the kind has none.
const ErrorKind* findErrorKind(uint8_t kind);

struct ErrorRecord {
    // `owned` 1: the record frees `text` with free() (allocate it with malloc or strdup).
    ErrorRecord(uint8_t kind, const char* text, int32_t owned);
    ~ErrorRecord();
    ErrorRecord(const ErrorRecord&) = delete;
    ErrorRecord& operator=(const ErrorRecord&) = delete;

    uint8_t kind;
    const ErrorKind* entry; // null when the kind has no row
    char* text;
    int32_t owned;
};

class ErrorList {
public:
    ErrorList();
    ~ErrorList();
    // The copy gets its own copy of every record's text, and the source's
    // failed flag and last code.
    ErrorList(const ErrorList& other);
    ErrorList& operator=(const ErrorList& other);

    // Records an error; returns the new last code (the kind's code, -1 for a
    // kind without a row), which callers may return as their own result.
    int32_t add(uint8_t kind, const char* text, int32_t owned = 0);
    void addKind(uint8_t kind) { add(kind, ""); }
    void addNoMemory(const char* text, int32_t owned) { add(ErrNoMemory, text, owned); }

    // 0 until the first error, then the code of the most recent one; never reset
    // except by init().
    int32_t lastCode() const { return lastCode_; }
    int32_t failed() const { return failed_; }
    // Records held, oldest first (a slot may be null after a failed add).
    int32_t count() const { return records_.count(); }
    const ErrorRecord* record(int32_t index) const { return records_.at(index); }

    // Removes the oldest record and hands it to the caller, who deletes it; null when empty.
    ErrorRecord* takeFirst();
    // Takes the oldest record and gives its bracketed, formatted text (at most
    // 199 characters); 0 and `out` unchanged when nothing is left.
    int32_t nextText(String& out);
    // Deletes every record; the failed flag and last code stay.
    void clearRecords();
    // Deletes every record and clears the failed flag and last code.
    void init();

private:
    OwningPtrVector<ErrorRecord> records_;
    int32_t failed_;
    int32_t lastCode_;
};
