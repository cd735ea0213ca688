/*
 * Parses a settings file into owned sections, values and elements, answers lookups and edits on
 * them in memory, and turns them back into text. Reading is a character loop that hands headers to
 * one method and values to another; all of them share line_, which is raised after a line's errors
 * are reported. Lookups go through a NameIndex per list, which must be told to forget whenever an
 * entry is removed. A separate pair of cursors drives the walk over names, and deletions adjust
 * it. Writing checks names and elements against what the reader accepts.
 */
#include "shell/IniFile.h"

#include "platform/dos/DosFiles.h"
#include "shell/CsvLine.h"
#include "shell/LineReport.h"
#include "shell/TextReader.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Reports show at most this much of a line.
constexpr size_t kReportText = 100;

// Plain ASCII ranges, independent of the locale. EOF belongs to none of these character sets, so a
// loop that runs while one of them matches also stops at the end of the file.
bool isLetter(int c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool isDigit(int c) {
    return c >= '0' && c <= '9';
}
bool isPrintable(int c) {
    return c >= 32 && c <= 126;
}
bool isNameCharacter(int c) {
    return isLetter(c) || isDigit(c) || c == ' ' || c == '_' || c == '&';
}

// What read() gives back as a value name.
bool isReadableValueName(const char* s) {
    // An empty name fails here, on its terminator, so the loop below may start at the second
    // character.
    if (!isLetter(static_cast<unsigned char>(s[0]))) return false;
    for (const char* p = s + 1; *p; ++p)
        if (!isNameCharacter(static_cast<unsigned char>(*p))) return false;
    return true;
}

// What read() gives back as a section name.
bool isReadableSectionName(const char* s) {
    // An empty name is refused because readSectionHeader() reports one as an error and makes no
    // section of it.
    if (!*s) return false;
    for (const char* p = s; *p; ++p)
        if (!isPrintable(static_cast<unsigned char>(*p)) || *p == ']') return false;
    return true;
}

// A comma would split the element, and blanks, quotes and carriage returns are written only inside
// quotes. An empty element needs none: a, empty, b becomes a,,b.
bool needsQuotes(const char* s) {
    return std::strpbrk(s, ", \t\"\r") != nullptr;
}

// Appends the element as the csv reader reads it back; false when it cannot.
bool appendElement(std::string& out, const String& element) {
    const char* s = element.text();
    if (!isStorableElement(element)) return false;
    if (!needsQuotes(s)) {
        out += s;
        return true;
    }
    out += '"';
    // A quote inside the element is doubled, so a"b,c is written as "a""b,c".
    for (const char* p = s; *p; ++p) {
        if (*p == '"') out += '"';
        out += *p;
    }
    out += '"';
    return true;
}

// Reads the leading number and clamps it to 32 bits: "12abc" gives 12, "3000000000" gives
// 2147483647, and text without a number gives 0.
int32_t toInt32(const char* s) {
    long v = std::strtol(s, nullptr, 10);
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(v);
}

// The list owns the item on true. On false the item is already deleted, so the caller must not
// touch its pointer again.
template <class T>
bool appendOwned(OwningPtrVector<T>& list, T* item) {
    if (list.append(item)) return true;
    delete item;
    return false;
}

// The list may hold at most index elements beforehand, or the value would land past the index.
// With one element and index 3, empty ones take places 1 and 2 and the value takes 3.
void fillUpTo(OwningPtrVector<String>& elements, int index, const String& value) {
    while (elements.count() < index)
        appendOwned(elements, new String());
    appendOwned(elements, new String(value));
}

} // namespace

// Both paths return the first of several equal names: the scan by its direction, the map because
// emplace leaves an existing entry alone. Entries from covered_ onward are added on each lookup,
// so appending needs no call to the index.
template <class T>
int32_t NameIndex::find(const PtrVectorOf<T>& list, const String& name) {
    int32_t count = list.count();
    if (count < PtrVector::kLargeList) {
        for (int32_t i = 0; i < count; ++i)
            if (list.at(i)->name == name) return i;
        return -1;
    }
    if (covered_ > count) forget(); // shortened behind our back
    for (; covered_ < count; ++covered_) {
        const String& n = list.at(covered_)->name;
        first_.emplace(std::string(n.text(), static_cast<size_t>(n.length())), covered_);
    }
    // The map holds copies of the names, so a hit is compared with the name now in the list before
    // its index is returned.
    auto it = first_.find(std::string(name.text(), static_cast<size_t>(name.length())));
    if (it == first_.end()) return -1;
    if (list.at(it->second)->name == name) return it->second;
    // A name was changed in place through a String that shares its text.
    forget();
    for (int32_t i = 0; i < count; ++i)
        if (list.at(i)->name == name) return i;
    return -1;
}

// Resetting covered_ along with the map makes the next lookup in a long list index it again from
// the start.
void NameIndex::forget() {
    first_.clear();
    covered_ = 0;
}

// A line end is refused even inside quotes, since each value takes exactly one line.
bool isStorableElement(const String& element) {
    return element.length() <= kCsvFieldMax && !std::strchr(element.text(), '\n');
}

IniFile::IniFile(const String& name) : name_(name) {}

IniFile::~IniFile() {
    // read() sets file_ to null after closing it, so the file is not closed twice.
    if (file_) std::fclose(file_);
}

// index is written only on success; a caller that reads it after a failure sees its own starting
// value.
IniSection* IniFile::section(const String& name, int32_t* index) {
    int32_t i = sectionIndex_.find(sections_, name);
    if (i < 0) return nullptr;
    if (index) *index = i;
    return sections_.at(i);
}

IniValue* IniFile::value(IniSection& s, const String& name, int32_t* index) {
    int32_t i = s.valueIndex.find(s.values, name);
    if (i < 0) return nullptr;
    if (index) *index = i;
    return s.values.at(i);
}

// Reading

void IniFile::error(const char* message, const char* argument) {
    // Uses the current line_, so callers report first and count the line end afterwards.
    reportError(line_, message, argument);
    ++errors_;
}

int IniFile::skipWhitespace(TextReader& in) {
    for (;;) {
        int c = in.get();
        if (c == ' ' || c == '\t') continue;
        if (c == '\n') {
            ++line_;
            continue;
        }
        // EOF needs its own test: isPrintable() rejects it, and without the test the loop would go
        // on warning forever.
        if (c == EOF || isPrintable(c)) return c;
        reportWarning(line_, "unprintable character in whitespace");
    }
}

// The first character was already taken from the reader, so it is put back at the front of the
// text. Reading goes on past the kReportText limit, so that the next read starts on a new line.
void IniFile::errorWithRestOfLine(TextReader& in, int first, const char* message) {
    std::string text(1, static_cast<char>(first));
    int c = in.get();
    while (c != '\n' && c != EOF) {
        if (text.size() < kReportText) text += static_cast<char>(c);
        c = in.get();
    }
    error(message, text.c_str());
    if (c == '\n') ++line_;
}

// Starts after the '['. A line end closes the name as well as ']', and unprintable characters are
// left out. What follows ']' stays in the reader, so "[a] x=1" also gives a value. A null result
// makes read() look for the next header.
IniSection* IniFile::readSectionHeader(TextReader& in) {
    std::string name;
    int c = in.get();
    while (c != ']' && c != '\n' && c != EOF) {
        if (isPrintable(c)) name += static_cast<char>(c);
        c = in.get();
    }
    IniSection* s = nullptr;
    if (name.empty())
        error("null section name");
    else {
        s = new IniSection(String(name.c_str()));
        // A refused section is already deleted, so the pointer must be dropped here.
        if (!appendOwned(sections_, s)) s = nullptr;
    }
    if (c == '\n') ++line_;
    return s;
}

// The name takes in spaces, even those before the '=': "speed =5" is stored as "speed " and found
// only under that exact name. A tab ends the name. False means the value was dropped.
bool IniFile::readValue(TextReader& in, int first, IniSection& into) {
    std::string name(1, static_cast<char>(first));
    int c = in.get();
    while (isNameCharacter(c)) {
        name += static_cast<char>(c);
        c = in.get();
    }
    while (c == ' ' || c == '\t')
        c = in.get();
    if (c == '\n') {
        error("expected '=', got(NEWLINE)");
        ++line_;
        return false;
    }
    if (c == EOF) {
        error("expected '=', got(EOF)");
        return false;
    }
    if (c != '=') {
        char got[2] = {static_cast<char>(c), 0};
        error("expected '=', got(%s)", got);
        // The rest of this line would only be misread as a line of its own.
        do
            c = in.get();
        while (c != '\n' && c != EOF);
        if (c == '\n') ++line_;
        return false;
    }

    IniValue* v = new IniValue(String(name.c_str()));
    int result = readCsvLine(v->elements, in, line_);
    // Counted directly instead of through error(), which would add a report here.
    if (result == 1) {
        ++errors_;
        delete v;
        return false;
    }
    // The value itself is kept without elements, so getString() finds the name but returns 3.
    if (result == -1) v->elements.clear(); // the file ended inside the line
    appendOwned(into.values, v);
    return true;
}

int IniFile::read() {
    file_ = platform::openFile(name_.text(), "rb");
    if (!file_) return 1;
    TextReader in(file_);
    IniSection* current = nullptr; // null: a section header is expected
    for (;;) {
        int c = skipWhitespace(in);
        if (c == EOF) break;
        // The order of these tests matters. A '[' is accepted in either state, but while no
        // section is held everything else, a ';' line included, is reported as an error.
        if (c == '[')
            current = readSectionHeader(in);
        else if (!current)
            errorWithRestOfLine(in, c, "expected section name, got(%s)");
        else if (c == ';') {
            // The text of a comment line is not stored, so write() cannot put it back.
            do
                c = in.get();
            while (c != '\n' && c != EOF);
            if (c == '\n') ++line_;
        } else if (isLetter(c)) {
            // One bad value closes the section: the lines after it are reported and skipped until
            // the next header.
            if (!readValue(in, c, *current)) current = nullptr;
        } else {
            errorWithRestOfLine(in, c, "expected value name, got(%s)");
            current = nullptr;
        }
    }
    std::fclose(file_);
    file_ = nullptr;
    return 0;
}

// Writing

int IniFile::write() {
    // The whole text is built first, so each refusal below returns before the file on disk is
    // touched.
    std::string out;
    for (IniSection* s : sections_) {
        if (!isReadableSectionName(s->name.text())) return 1;
        out += '[';
        out += s->name.text();
        out += "]\n";
        for (IniValue* v : s->values) {
            if (!isReadableValueName(v->name.text())) return 1;
            out += "  ";
            out += v->name.text();
            out += '=';
            for (int32_t i = 0; i < v->elements.count(); ++i) {
                if (i > 0) out += ',';
                if (!appendElement(out, *v->elements.at(i))) return 1;
            }
            out += '\n';
        }
    }
    return platform::replaceFileContents(name_.text(), out) ? 0 : 1;
}

// Lookups and changes

int IniFile::getString(const String& sectionName, const String& name, int index, String& out) {
    // Cleared before the lookup, so out must not be the same object as sectionName or name.
    out = "";
    if (index < 0) return -1;
    IniSection* s = section(sectionName);
    if (!s) return 1;
    IniValue* v = value(*s, name);
    if (!v) return 2;
    if (index >= v->elements.count()) return 3;
    out = *v->elements.at(index);
    return 0;
}

int IniFile::getInt(const String& sectionName, const String& name, int index, int32_t& out) {
    String text;
    int result = getString(sectionName, name, index, text);
    // The result tells whether the element exists, not whether it is a number: "abc" gives 0 with
    // result 0.
    out = result == 0 ? toInt32(text.text()) : 0;
    return result;
}

int IniFile::getDouble(const String& sectionName, const String& name, int index, double& out) {
    String text;
    int result = getString(sectionName, name, index, text);
    out = result == 0 ? std::strtod(text.text(), nullptr) : 0.0;
    return result;
}

int IniFile::setString(const String& sectionName, const String& name, int index,
                       const String& text) {
    // Tested before anything is created, so a negative index leaves no empty section or value
    // behind.
    if (index < 0) return -1;
    IniSection* s = section(sectionName);
    if (!s) {
        s = new IniSection(sectionName);
        if (!appendOwned(sections_, s)) return -1;
        IniValue* v = new IniValue(name);
        fillUpTo(v->elements, index, text);
        appendOwned(s->values, v);
        return 1;
    }
    IniValue* v = value(*s, name);
    if (!v) {
        v = new IniValue(name);
        fillUpTo(v->elements, index, text);
        appendOwned(s->values, v);
        return 2;
    }
    if (index < v->elements.count()) {
        *v->elements.at(index) = text;
        return 0;
    }
    // The index is at or beyond the count here, as fillUpTo() requires.
    fillUpTo(v->elements, index, text);
    return 3;
}

int IniFile::setInt(const String& sectionName, const String& name, int index, int32_t number) {
    char text[24];
    std::snprintf(text, sizeof text, "%ld", static_cast<long>(number));
    return setString(sectionName, name, index, String(text));
}

int IniFile::setDouble(const String& sectionName, const String& name, int index, double number) {
    char text[512]; // "%lf" of the largest double has over 300 digits
    // Six decimals are kept: 0.1234567 is stored as 0.123457, and 0.0000001 as 0.000000.
    std::snprintf(text, sizeof text, "%lf", number);
    return setString(sectionName, name, index, String(text));
}

int IniFile::findSection(const String& sectionName) {
    int32_t index = -1;
    valueCursor_ = -1;
    // The cursor has 16 bits, so a section beyond INT16_MAX counts as not found. Either failure
    // also ends a walk already under way.
    if (!section(sectionName, &index) || index > INT16_MAX) {
        sectionCursor_ = -1;
        return 1;
    }
    sectionCursor_ = static_cast<int16_t>(index);
    return 0;
}

int IniFile::nextName(String& out) {
    out = "";
    if (sectionCursor_ < 0 || sectionCursor_ >= sections_.count()) return 1;
    IniSection* s = sections_.at(sectionCursor_);
    // At the end the cursor stays on the last value, so getElement() can still read it. The
    // INT16_MAX test keeps the increment from overflowing.
    if (valueCursor_ + 1 >= s->values.count() || valueCursor_ == INT16_MAX) return 2;
    ++valueCursor_;
    out = s->values.at(valueCursor_)->name.text();
    return 0;
}

int IniFile::getElement(int index, String& out) {
    out = "";
    if (sectionCursor_ < 0 || sectionCursor_ >= sections_.count()) return 1;
    IniSection* s = sections_.at(sectionCursor_);
    if (valueCursor_ < 0 || valueCursor_ >= s->values.count()) return 2;
    IniValue* v = s->values.at(valueCursor_);
    if (index < 0 || index >= v->elements.count()) return 3;
    out = *v->elements.at(index);
    return 0;
}

int IniFile::deleteSection(const String& sectionName) {
    int32_t index = -1;
    if (!section(sectionName, &index)) return 1;
    sections_.remove(index);
    // Later sections have moved down by one, so the indexes stored in the map no longer fit.
    sectionIndex_.forget();
    // Keep the walk on the section it was on, or end it with that section.
    if (sectionCursor_ == index) {
        sectionCursor_ = -1;
        valueCursor_ = -1;
    } else if (sectionCursor_ > index) {
        // With the walk on section 3 and section 1 deleted, the same section is now number 2.
        --sectionCursor_;
    }
    return 0;
}

int IniFile::deleteName(const String& sectionName, const String& name) {
    int32_t sectionIndex = -1;
    IniSection* s = section(sectionName, &sectionIndex);
    if (!s) return 1;
    int32_t index = -1;
    if (!value(*s, name, &index)) return 2;
    s->values.remove(index);
    s->valueIndex.forget();
    // With the cursor on 2, deleting value 2 moves it to 1, and nextName() then gives the former
    // value 3. Deleting value 0 also gives 1, still the same value.
    if (sectionCursor_ == sectionIndex && valueCursor_ >= index)
        --valueCursor_; // the next name is still the one after the deleted one
    return 0;
}
