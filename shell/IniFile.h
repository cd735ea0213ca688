#pragma once
// A settings file of [sections] and named values held in memory: read whole,
// looked up and changed, written back whole. Every value is one csv line, so a
// name carries a list of text elements. Names are compared exactly; with two
// of the same name, the first is the one found.

#include "framework/PtrVector.h"
#include "framework/String.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <unordered_map>

class TextReader;

// Where the first element of each name sits in a long list of named elements,
// so that a lookup in it need not scan; short lists are scanned. Elements
// appended to the list are taken in at the next lookup; after a removal the
// owner calls forget().
class NameIndex {
public:
    // The index of the first element called `name`, or -1.
    template <class T>
    int32_t find(const PtrVectorOf<T>& list, const String& name);
    void forget();

private:
    std::unordered_map<std::string, int32_t> first_;
    int32_t covered_ = 0; // elements of the list taken in
};

// True when write() can store the text as an element and read() gives it
// back: at most kCsvFieldMax characters and no line end.
bool isStorableElement(const String& element);

// Names get a text of their own: a caller's String that shares it could
// otherwise rename a value behind the lookup index.
struct IniValue {
    explicit IniValue(const String& valueName) : name(valueName.text()) {}
    String name;
    OwningPtrVector<String> elements;
};

struct IniSection {
    explicit IniSection(const String& sectionName) : name(sectionName.text()), values(5, 5) {}
    String name;
    OwningPtrVector<IniValue> values;
    NameIndex valueIndex; // of values
};

class IniFile {
public:
    explicit IniFile(const String& name);
    ~IniFile();
    IniFile(const IniFile&) = delete;
    IniFile& operator=(const IniFile&) = delete;

    // 1 when the file cannot be opened; else 0 once it was read to its end,
    // whatever was reported on the way. The sections read are appended to
    // those already held.
    int read();
    // Replaces the file with the sections held: 0, or 1 when it could not be
    // written or holds a name or element that read() would not give back, in
    // which case the file on disk is left as it was.
    int write();

    // 0 found; 1 no such section; 2 no such value; 3 index at or beyond the
    // element count; -1 negative index. out is "" unless 0.
    int getString(const String& section, const String& name, int index, String& out);
    int getString(const String& section, const String& name, String& out) {
        return getString(section, name, 0, out);
    }
    // The codes of getString; out is the element as atol reads it, 0 unless 0.
    int getInt(const String& section, const String& name, int index, int32_t& out);
    int getInt(const String& section, const String& name, int32_t& out) {
        return getInt(section, name, 0, out);
    }
    // The codes of getString; out is the element as atof reads it, 0.0 unless 0.
    int getDouble(const String& section, const String& name, int index, double& out);
    int getDouble(const String& section, const String& name, double& out) {
        return getDouble(section, name, 0, out);
    }

    // -1 negative index; 0 element replaced; 3 the value had fewer elements:
    // empty ones fill up to the index; 2 new value appended to the section;
    // 1 new section with the new value appended to the file.
    int setString(const String& section, const String& name, int index, const String& value);
    int setString(const String& section, const String& name, const String& value) {
        return setString(section, name, 0, value);
    }
    int setInt(const String& section, const String& name, int index, int32_t value);
    int setInt(const String& section, const String& name, int32_t value) {
        return setInt(section, name, 0, value);
    }
    int setDouble(const String& section, const String& name, int index, double value);
    int setDouble(const String& section, const String& name, double value) {
        return setDouble(section, name, 0, value);
    }

    // Walking the names of a section: findSection once, then nextName until it
    // fails. findSection: 0 (chosen), 1 no such section. nextName: 0 and a
    // copy of the next name, 1 no section chosen, 2 no further value. getElement (of the
    // value nextName gave last): 0, 1 no section chosen, 2 no value given yet,
    // 3 index out of range. out is "" on failure.
    int findSection(const String& section);
    int nextName(String& out);
    int getElement(int index, String& out);

    // 0 the first section of that name deleted with its values; 1 none.
    int deleteSection(const String& section);
    // 0 deleted; 1 no such section; 2 no such value.
    int deleteName(const String& section, const String& name);

    // Errors reported by read() so far (values were dropped).
    int errorCount() const { return errors_; }
    const PtrVectorOf<IniSection>& sections() const { return sections_; }

private:
    IniSection* section(const String& name, int32_t* index = nullptr);
    static IniValue* value(IniSection& s, const String& name, int32_t* index = nullptr);

    int skipWhitespace(TextReader& in);
    void errorWithRestOfLine(TextReader& in, int first, const char* message);
    IniSection* readSectionHeader(TextReader& in);
    bool readValue(TextReader& in, int first, IniSection& into);
    void error(const char* message, const char* argument = nullptr);

    String name_;
    FILE* file_ = nullptr;
    int16_t line_ = 1;
    OwningPtrVector<IniSection> sections_;
    int16_t sectionCursor_ = -1;
    int16_t valueCursor_ = -1;
    int errors_ = 0;
    NameIndex sectionIndex_; // of sections_
};
