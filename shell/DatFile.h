#pragma once
// A data file (game.dat, modem.dat): one record of csv fields a line.

#include "shell/CsvLine.h"

#include <cstdint>
#include <cstdio>

class DatFile {
public:
    // Stores the name; nothing is opened yet.
    explicit DatFile(const String& name);
    ~DatFile();
    DatFile(const DatFile&) = delete;
    DatFile& operator=(const DatFile&) = delete;

    // 1 when the file could be opened for reading, else 0.
    int open();
    // Empties the fields and reads the next line into them: the results of readCsvLine.
    int readLine();
    // From the first line on, the first line whose field `index` equals text:
    // 1 with that line's fields held, else 0.
    int find(int16_t index, const String& text);
    // getCsvField on the fields of the line read last.
    int getField(int16_t index, String& out);

    FieldList& fields() { return fields_; }
    int16_t line() const { return line_; }

private:
    FieldList fields_;
    String name_;
    FILE* file_ = nullptr;
    int16_t line_ = 1;
};
