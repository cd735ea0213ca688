/*
 * Splits one line into fields, character by character, with a single quoted flag and a fixed
 * buffer as its state. A finished field is copied into a new String that the list owns. Fields
 * completed before an error or the end of the file stay in the list, so callers clear it between
 * lines.
 */
#include "shell/CsvLine.h"

#include "shell/LineReport.h"
#include "shell/TextReader.h"

namespace {

void skipLine(TextReader& in) {
    int c;
    do
        c = in.get();
    while (c != '\n' && c != EOF);
}

int fail(int16_t& line, const char* message) {
    // The report comes before the increment, so it carries the number of the line that failed.
    reportError(line, message);
    ++line;
    return 1;
}

} // namespace

int readCsvLine(FieldList& fields, FILE* stream, int16_t& line) {
    if (!stream) {
        reportError(line, "cannot read csv source file");
        return 1;
    }
    TextReader in(stream);
    return readCsvLine(fields, in, line);
}

int readCsvLine(FieldList& fields, TextReader& in, int16_t& line) {
    char field[kCsvFieldMax + 1];
    int pos = 0;
    bool quoted = false;

    auto endField = [&] {
        fields.append(new String(field, pos));
        pos = 0;
    };

    for (;;) {
        int c = in.get();
        if (c == EOF) return -1;
        if (c == '\n') {
            if (quoted) return fail(line, "missing closing string quote");
            endField();
            ++line;
            return 0;
        }
        if (c == '"') {
            if (pos == 0 && !quoted) {
                quoted = true;
                continue;
            }
            int next = in.get();
            if (next == EOF) return -1; // the line never ended
            // Inside quotes a doubled quote stands for one: "a""b" yields a"b.
            if (next == '"') {
                if (pos == kCsvFieldMax) {
                    skipLine(in);
                    return fail(line, "field longer than 103 characters");
                }
                field[pos++] = '"';
                continue;
            }
            if (next == ',' || next == '\n') {
                if (quoted) {
                    quoted = false; // the closing quote (at 0: an empty field)
                    // The delimiter goes back so that the next turn ends the field in the usual
                    // way, now outside quotes.
                    in.unget(next);
                    continue;
                }
                // A stray quote before a comma: the rest of the line is no
                // better than this field, so it goes too.
                if (next == ',') skipLine(in);
                // After a line end nothing is skipped, because skipLine would then swallow the
                // following line.
                return fail(line, "missing quoted quote");
            }
            skipLine(in);
            return fail(line, quoted && pos > 0 ? "missing closing string quote"
                                                : "missing quoted quote");
        }
        if (c == ',' && !quoted) {
            endField();
            continue;
        }
        // Tested before storing, so exactly 103 characters fit and the next one fails the line.
        if (pos == kCsvFieldMax) {
            skipLine(in);
            return fail(line, "field longer than 103 characters");
        }
        field[pos++] = static_cast<char>(c);
    }
}

int getCsvField(FieldList& fields, int16_t index, String& out) {
    if (index < 0 || index >= fields.count()) return 0;
    out = *fields.at(index);
    return 1;
}
