/*
 * A table code selects a row of field descriptions, and each access looks its field up there by
 * name, then reads or writes the record's bytes at the field's offset. The kind decides how those
 * bytes are treated; an unknown name or an unsuitable kind gives an empty result or leaves the
 * record unchanged.
 */
#include "competitions/RecordFields.h"

#include <cstring>

// The view keeps the pointer and copies nothing, so the record must outlive it.
RecordView::RecordView(int code, const void* record)
    : row_(tableByCode(code)), bytes_(static_cast<const char*>(record)) {}

const RecordField* RecordView::find(const char* field) const {
    for (int i = 0; i < row_->fieldCount; ++i)
        if (std::strcmp(row_->fields[i].name, field) == 0) return &row_->fields[i];
    return nullptr;
}

const char* RecordView::text(const char* field) const {
    const RecordField* f = find(field);
    if (f == nullptr || (f->kind != FieldKind::Text && f->kind != FieldKind::Secret)) return "";
    return bytes_ + f->offset;
}

std::int32_t RecordView::number(const char* field) const {
    const RecordField* f = find(field);
    if (f == nullptr) return 0;
    switch (f->kind) {
    case FieldKind::Int32: {
        std::int32_t v;
        // Copying the bytes avoids any demand on the alignment of the field.
        std::memcpy(&v, bytes_ + f->offset, sizeof v);
        return v;
    }
    case FieldKind::Int16: {
        std::int16_t v;
        std::memcpy(&v, bytes_ + f->offset, sizeof v);
        return v;
    }
    case FieldKind::Char:
        return bytes_[f->offset];
    default:
        return 0;
    }
}

// out_ is a writable pointer to the same bytes as bytes_, so a value just set can be read back
// through the view.
RecordEdit::RecordEdit(int code, void* record)
    : RecordView(code, record), out_(static_cast<char*>(record)) {
    std::memset(record, 0, row_->recordSize);
}

void RecordEdit::setText(const char* field, const char* text) {
    const RecordField* f = find(field);
    if (f == nullptr || (f->kind != FieldKind::Text && f->kind != FieldKind::Secret)) return;
    char* to = out_ + f->offset;
    // One byte is kept for the terminator: a field of size 16 takes 15 characters. Null is stored
    // as an empty text.
    std::size_t n = text != nullptr ? strnlen(text, f->size - 1u) : 0;
    std::memcpy(to, text, n);
    to[n] = '\0';
}

void RecordEdit::setNumber(const char* field, std::int32_t value) {
    const RecordField* f = find(field);
    if (f == nullptr) return;
    char* to = out_ + f->offset;
    switch (f->kind) {
    case FieldKind::Int32:
        std::memcpy(to, &value, sizeof value);
        break;
    case FieldKind::Int16: {
        // A value too large wraps: 70000 is stored as 4464.
        auto v = static_cast<std::int16_t>(value);
        std::memcpy(to, &v, sizeof v);
        break;
    }
    case FieldKind::Char:
        *to = static_cast<char>(value);
        break;
    default:
        break;
    }
}
