#pragma once
// A service record's fields reached by name through its table row, so that
// the competition screens can fill and read the four competition records
// (and their membership records) from tables of field names instead of one
// copy of the code per record type.

#include "service/Records.h"

#include <cstdint>

class RecordView {
public:
    // The record of table `code` at `record` (a struct of that table).
    RecordView(int code, const void* record);

    const RecordTableRow& row() const { return *row_; }
    bool has(const char* field) const { return find(field) != nullptr; }
    // A text field's text; "" for a field the record does not have.
    const char* text(const char* field) const;
    // An integer or character field's value; 0 for a field the record does not have.
    std::int32_t number(const char* field) const;

protected:
    const RecordField* find(const char* field) const;

    const RecordTableRow* row_;
    const char* bytes_;
};

class RecordEdit : public RecordView {
public:
    // Zeroes the record first, as every record sent to the service starts.
    RecordEdit(int code, void* record);

    // At most the field's size less one characters; a field the record does not
    // have is left alone.
    void setText(const char* field, const char* text);
    // Kept in the field's width (16-bit fields keep the low 16 bits).
    void setNumber(const char* field, std::int32_t value);

private:
    char* out_;
};
