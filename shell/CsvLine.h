#pragma once
// The csv line reader shared by the data files and the ini files: one line of
// comma-separated fields, double quotes around a field that holds commas, two
// double quotes for one inside a field.

#include "framework/PtrVector.h"
#include "framework/String.h"

#include <cstdint>
#include <cstdio>

class TextReader;

using FieldList = OwningPtrVector<String>;

// A field holds at most this many characters.
constexpr int kCsvFieldMax = 103;

// Appends the fields of one line. 0: a line was read (line + 1); -1: end of
// file, also for a last line without a line end; 1: error, reported with the
// line number, the rest of the line skipped (line + 1). A null stream is an
// error that leaves the counter alone.
int readCsvLine(FieldList& fields, FILE* stream, int16_t& line);
int readCsvLine(FieldList& fields, TextReader& in, int16_t& line);

// 1 and out := the field when 0 <= index < count; else 0 and out unchanged.
int getCsvField(FieldList& fields, int16_t index, String& out);
