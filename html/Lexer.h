#pragma once
// The HTML lexer: reads a page byte by byte and hands the parser one token at
// a time (a text character, a start tag whose attributes stay to be read with
// readAttribute, an end tag, or the end of the page). It decodes character
// references, turns white-space controls into blanks and skips comments.

#include <cstddef>
#include <cstdint>
#include <vector>

struct StringBuffer;

inline constexpr int kEof = -1;
inline constexpr int kNameBytes = 256; // a tag or attribute name keeps 255 characters

// The bytes of one page, read with one character of put-back.
class PageSource {
public:
    PageSource(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    int get() { return pos_ < size_ ? data_[pos_++] : kEof; }
    void unget(int c) {
        if (c != kEof && pos_ > 0) --pos_;
    }
    int peek() const { return pos_ < size_ ? data_[pos_] : kEof; }
    std::size_t position() const { return pos_; }
    void seek(std::size_t pos) { pos_ = pos < size_ ? pos : size_; }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

// The bytes as DOS reads a file in text mode: CR LF becomes LF and a Ctrl-Z
// ends the text.
std::vector<std::uint8_t> textModeBytes(const std::uint8_t* data, std::size_t size);
// Reads a whole file in text mode; false when it cannot be opened or read.
bool readTextFile(const char* path, std::vector<std::uint8_t>& out);

struct Attribute {
    char* name;          // null for a value without a name
    StringBuffer* value; // null for a name without a value
};

enum class Token { Text, StartTag, EndTag, EndOfFile };

struct LexResult {
    Token kind;
    int ch; // the character of a Text token
};

// Newlines consumed so far; counts across pages, for messages only.
extern int lexLine;

LexResult lexToken(PageSource& in, char* name);
// 1 when an attribute was read (its name and/or value set), 0 when the tag's
// attribute list has ended.
int readAttribute(PageSource& in, Attribute& attribute);
// Called after a '&'.
int readEntity(PageSource& in);
int entityValue(const char* name);
// 1 when at least one name character was read; digits count anywhere.
int readName(PageSource& in, char* buffer);
// The first character that is not a blank, consumed.
int skipBlanks(PageSource& in);
// Reads past the end of a comment whose opener has been read.
void skipComment(PageSource& in);
// A value up to a character that meets the stop test (consumed) or up to '>'
// (left for the tag).
StringBuffer* readValue(PageSource& in, bool (*stop)(int));

// A warning line on the client API's debug error output.
void html_error(const char* format, ...) __attribute__((format(printf, 1, 2)));

bool isLetter(int c);
bool isDigit(int c);
// Letters, '.', '-', '!' and, except first, digits.
bool isNameChar(int c, bool first);
