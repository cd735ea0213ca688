/*
 * Splits a page's bytes into tokens on demand, with lexToken as the entry point. After a start tag
 * the caller must call readAttribute until it returns 0, because those calls consume the rest of
 * the tag and its '>'; otherwise the attributes would come out as text. The helpers pass
 * characters between them by putting back the one that ended their run, and those that consume
 * newlines add them to lexLine.
 */
#include "html/Lexer.h"

#include "comms/ErrorOutput.h"
#include "html/Page.h"
#include "html/StringBuffer.h"
#include "platform/dos/DosFiles.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

int lexLine = 0;

namespace {

constexpr int kEntityChars = 63;
constexpr int kCtrlZ = 0x1a;

// NUL counts as a blank, so stray zero bytes between attributes are skipped.
bool isBlank(int c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\0';
}

bool isEntityChar(int c) {
    return isLetter(c) || isDigit(c) || c == '#';
}

// A newline directly behind a tag's '>' belongs to the tag.
void eatNewline(PageSource& in) {
    int c = in.get();
    if (c == '\n')
        ++lexLine;
    else
        in.unget(c);
}

bool isDoubleQuote(int c) {
    return c == '"';
}
bool isSingleQuote(int c) {
    return c == '\'';
}
// Passing false admits digits from the first character, so a bare value such as 100 is read whole.
bool endsBareValue(int c) {
    return !isNameChar(c, false);
}

// "!--" opens a comment whatever follows it.
bool readCommentOpener(PageSource& in) {
    // Up to three characters are read ahead, more than one unget can restore, so the position is
    // saved and set again on a mismatch.
    std::size_t start = in.position();
    if (in.get() == '!' && in.get() == '-' && in.get() == '-') return true;
    in.seek(start);
    return false;
}

} // namespace

bool isLetter(int c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool isDigit(int c) {
    return c >= '0' && c <= '9';
}
bool isNameChar(int c, bool first) {
    return isLetter(c) || c == '.' || c == '-' || c == '!' || (!first && isDigit(c));
}

std::vector<std::uint8_t> textModeBytes(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> out;
    out.reserve(size);
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == kCtrlZ) break;
        // Only a CR directly before LF is dropped: "a\r\nb" becomes "a\nb", while a lone CR stays.
        if (data[i] == '\r' && i + 1 < size && data[i + 1] == '\n') continue;
        out.push_back(data[i]);
    }
    return out;
}

bool readTextFile(const char* path, std::vector<std::uint8_t>& out) {
    // Opened in binary so that textModeBytes alone does the text-mode conversion.
    std::FILE* f = platform::openFile(path, "rb");
    if (f == nullptr) return false;
    std::vector<std::uint8_t> raw;
    std::uint8_t chunk[4096];
    std::size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0)
        raw.insert(raw.end(), chunk, chunk + n);
    bool ok = std::ferror(f) == 0;
    std::fclose(f);
    // After a read error the caller's vector keeps its former contents.
    if (ok) out = textModeBytes(raw.data(), raw.size());
    return ok;
}

void html_error(const char* format, ...) {
    std::FILE* out = errorOutput();
    va_list args;
    va_start(args, format);
    std::vfprintf(out, format, args);
    va_end(args);
    std::fputc('\n', out);
}

int readName(PageSource& in, char* buffer) {
    int n = 0;
    int c;
    while ((c = in.get()) != kEof && isNameChar(c, false)) {
        // An overlong name is consumed to its end but only its first 255 characters are stored, so
        // its tail is not taken for the next token.
        if (n < kNameBytes - 1) buffer[n] = static_cast<char>(c);
        ++n;
    }
    in.unget(c);
    buffer[n < kNameBytes - 1 ? n : kNameBytes - 1] = '\0';
    return n > 0 ? 1 : 0;
}

int skipBlanks(PageSource& in) {
    int c;
    while ((c = in.get()) != kEof && isBlank(c))
        if (c == '\n') ++lexLine;
    return c;
}

// A comment ends at two dashes and '>', with blanks allowed before the '>'. The starting line is
// kept because, when the end is missing, the whole page has been read by the time of the message.
void skipComment(PageSource& in) {
    int startLine = lexLine;
    for (;;) {
        int c = in.get();
        if (c == kEof) break;
        if (c == '\n') ++lexLine;
        if (c != '-') continue;
        c = in.get();
        if (c == kEof) break;
        if (c == '\n') ++lexLine;
        if (c != '-') continue;
        c = skipBlanks(in);
        if (c == '>') return;
        in.unget(c);
    }
    html_error("EOF in comment at line %d", startLine);
}

int readEntity(PageSource& in) {
    // A '&' that no entity character follows stands for itself, and nothing more is consumed.
    if (!isEntityChar(in.peek())) return '&';
    char name[kEntityChars + 1];
    int n = 0;
    int c;
    while ((c = in.get()) != kEof && isEntityChar(c))
        if (n < kEntityChars) name[n++] = static_cast<char>(c);
    name[n] = '\0';
    // The semicolon is optional and belongs to the reference; another character that ends the name
    // goes back to be read as text.
    if (c != ';') in.unget(c);
    return entityValue(name);
}

StringBuffer* readValue(PageSource& in, bool (*stop)(int)) {
    StringBuffer* value = StringBuffer::create();
    for (;;) {
        int c = in.get();
        if (c == kEof) {
            html_error("end-of-file in string");
            break;
        }
        // Tested before the stop character, so a '>' ends even a quoted value. That keeps a
        // missing closing quote from swallowing the rest of the page.
        if (c == '>') {
            in.unget(c);
            break;
        }
        if (c == '\n') ++lexLine;
        if (stop(c)) break;
        if (c == '&') c = readEntity(in);
        // NUL is left out, whether it came from the page or from a reference, since it would end
        // the text early.
        if (c != '\0') StringBuffer::append(value, static_cast<char>(c));
    }
    StringBuffer::trim(value);
    return value;
}

int readAttribute(PageSource& in, Attribute& attribute) {
    attribute.name = nullptr;
    attribute.value = nullptr;
    int c = skipBlanks(in);
    // A digit cannot start a name, so in a tag like <font 3> the 3 falls through to the switch and
    // becomes a value without a name.
    if (c == '&' || isNameChar(c, true)) {
        in.unget(c);
        char name[kNameBytes];
        if (!readName(in, name)) return 0;
        attribute.name = copyText(name, std::strlen(name));
        c = skipBlanks(in);
        if (c != '=') {
            // The character belongs to what follows. In <hr noshade> the '>' goes back, this call
            // reports the name alone, and the next call meets the '>' and returns 0.
            in.unget(c);
            return 1;
        }
        c = skipBlanks(in);
    }
    switch (c) {
    case kEof:
        return 0;
    case '"':
        attribute.value = readValue(in, isDoubleQuote);
        return 1;
    case '\'':
        attribute.value = readValue(in, isSingleQuote);
        return 1;
    case '<':
        html_error("< in attribute: missing > delimiter?");
        return 0;
    case '>':
        eatNewline(in);
        return 0;
    default:
        // The first character is part of the value, so readValue has to see it again.
        in.unget(c);
        attribute.value = readValue(in, endsBareValue);
        return 1;
    }
}

LexResult lexToken(PageSource& in, char* name) {
    for (;;) {
        name[0] = '\0';
        int c = in.get();
        if (c == '<') {
            int d = in.get();
            if (d == '/') {
                if (!readName(in, name)) return {Token::Text, '<'};
                int e = skipBlanks(in);
                if (e != '>') {
                    html_error("%d: missing > in end tag %s", lexLine, name);
                    // The end tag still counts without its '>'; the character found instead starts
                    // the next token.
                    in.unget(e);
                    return {Token::EndTag, 0};
                }
                eatNewline(in);
                return {Token::EndTag, 0};
            }
            in.unget(d);
            // Comments must be tested before names: '!' and '-' are name characters, so "<!--"
            // would otherwise pass as a start tag. Something like <!doctype> fails this test and
            // does become a tag.
            if (readCommentOpener(in)) {
                skipComment(in);
                eatNewline(in);
                continue;
            }
            // A '<' with no name behind it, as in "a < b", is plain text, and the character after
            // it is still unread.
            if (!isNameChar(d, true) || !readName(in, name)) return {Token::Text, '<'};
            return {Token::StartTag, 0};
        }
        switch (c) {
        case kEof:
            return {Token::EndOfFile, 0};
        case '&':
            return {Token::Text, readEntity(in)};
        case '\n':
            ++lexLine;
            return {Token::Text, ' '};
        case '\0':
        case '\t':
        case '\v':
        case '\f':
            return {Token::Text, ' '};
        default:
            return {Token::Text, c};
        }
    }
}
