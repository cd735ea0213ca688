/*
 * Reads records one at a time or searches them from the top, keeping the fields of the latest line
 * for getField. Each read or search clears the previous record first.
 */
#include "shell/DatFile.h"

#include "platform/dos/DosFiles.h"
#include "shell/LineReport.h"
#include "shell/TextReader.h"

DatFile::DatFile(const String& name) : name_(name) {}

DatFile::~DatFile() {
    if (file_) std::fclose(file_);
}

int DatFile::open() {
    if (file_) std::fclose(file_);
    // Binary: the reader takes CR LF as LF itself.
    file_ = platform::openFile(name_.text(), "rb");
    return file_ ? 1 : 0;
}

int DatFile::readLine() {
    fields_.clear();
    // With no open file this gives 1 again and again, never -1, so a loop waiting for the end must
    // open the file first.
    return readCsvLine(fields_, file_, line_);
}

int DatFile::find(int16_t index, const String& text) {
    fields_.clear();
    line_ = 1;
    if (!file_) {
        reportError(0, "cannot read dat source");
        return 0;
    }
    if (std::fseek(file_, 0, SEEK_SET) != 0) {
        reportError(0, "cannot seek to start of dat source");
        return 0;
    }
    TextReader in(file_);
    for (;;) {
        int result = readCsvLine(fields_, in, line_);
        if (result == -1) {
            fields_.clear();
            return 0;
        }
        String field;
        // A malformed line (result 1) cannot match; the search goes on after it.
        if (result == 0 && getCsvField(fields_, index, field) && field == text) return 1;
        fields_.clear();
    }
}

int DatFile::getField(int16_t index, String& out) {
    return getCsvField(fields_, index, out);
}
