// The lexer: character references, comments, end tags, attributes, limits.

#include "HtmlTestSupport.h"

#include "html/Lexer.h"
#include "html/StringBuffer.h"
#include "ui/ToolkitMemory.h"

#include <string>

using namespace htmltest;

namespace {

// Tokens of the input: text as [codes or characters], tags as <NAME a=v>, </NAME>.
std::string lexDump(const std::string& html) {
    ArenaScope arena;
    std::vector<std::uint8_t> bytes(html.begin(), html.end());
    PageSource in(bytes.data(), bytes.size());
    std::string out;
    char name[kNameBytes];
    std::string text;
    auto flush = [&] {
        if (!text.empty()) out += "[" + text + "]";
        text.clear();
    };
    for (;;) {
        LexResult t = lexToken(in, name);
        if (t.kind == Token::EndOfFile) break;
        if (t.kind == Token::Text) {
            if (t.ch >= 32 && t.ch < 127 && t.ch != '#')
                text += static_cast<char>(t.ch);
            else
                text += "#" + std::to_string(t.ch);
            continue;
        }
        flush();
        if (t.kind == Token::EndTag) {
            out += "</" + std::string(name) + ">";
            continue;
        }
        out += "<" + std::string(name);
        Attribute a;
        while (readAttribute(in, a)) {
            out += " " + std::string(a.name != nullptr ? a.name : "?");
            if (a.value != nullptr) out += "=" + std::string(a.value->text());
        }
        out += ">";
    }
    flush();
    return out;
}

struct Case {
    const char* html;
    const char* tokens;
};

TEST(Lexer, CharacterReferences) {
    const Case cases[] = {
        {"&amp;&lt;&gt;&quot;", "[&<>\"]"},
        {"&nbsp;", "[#160]"},
        {"&AMP; &bogus;", "[   ]"},         // letter case counts; unknown names are blanks
        {"&#65;&#0;&#65x;&#;", "[A   ]"},   // a number, zero, junk, nothing
        {"& x", "[& x]"},                   // a lone '&' stays
        {"&ampx", "[ ]"},                   // the whole name is looked up
        {"&lt&gt;x", "[<>x]"},              // the ';' may be missing
        {"&#255;&#256;&#512;", "[#255  ]"}, // above 255 a blank, never a NUL
        {"&eacute;&Yacute;&THORN;", "[#233#221#222]"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(lexDump(c.html), c.tokens) << c.html;
}

TEST(Lexer, CommentsEndAtTheirOwnCloser) {
    const Case cases[] = {
        {"a<!-- x -->b", "[ab]"},
        {"<!--x-->b", "[b]"},
        {"<!---->b", "[b]"},
        {"<!-- x -- >b", "[b]"},     // blanks between the dashes and '>'
        {"<!-- a --->b-->c", "[c]"}, // three dashes and '>' do not end it
        {"a<!-- runs to the end", "[a]"},
        {"<!-- x -->\nb", "[b]"}, // the newline behind it belongs to it
        {"<!DOCTYPE html>x", "<!DOCTYPE html>[x]"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(lexDump(c.html), c.tokens) << c.html;
}

TEST(Lexer, TagsAndAttributes) {
    const Case cases[] = {
        {"<b>x</b>", "<b>[x]</b>"},
        {"</ x>", "[< x>]"},      // no name: '<' is text, '/' is gone
        {"</b x>y", "</b>[x>y]"}, // a stray word ends the end tag
        {"<b>\nx", "<b>[x]"},     // the newline behind '>' is the tag's
        {"a < b", "[a < b]"},
        {"<1>", "[<1>]"},                         // a name cannot start with a digit
        {"<a href=a/b>", "<a href=a b>"},         // a bare value stops at '/'
        {"<a href=\"x>y\">", "<a href=x>[y\">]"}, // '>' ends even a quoted value
        {"<a href='q' name=\"n\">", "<a href=q name=n>"},
        {"<img 5 src=s>", "<img ?=5 src=s>"}, // a value without a name
        {"<a b=<c>", "<a>[c>]"},              // '<' in a tag ends it
        {"<input checked>", "<input checked>"},
        {"<a href=\"x&amp;y\">", "<a href=x&y>"},
        {"<a &b>", "<a>[ >]"}, // '&' ends the attributes
        {"x\ty\fz\vw", "[x y z w]"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(lexDump(c.html), c.tokens) << c.html;
    EXPECT_EQ(lexDump(std::string("a\0b", 3)), "[a b]");
    EXPECT_EQ(lexDump("<a x=\"abc"), "<a x=abc>");
}

TEST(Lexer, NamesKeepTheirFirst255Characters) {
    std::string longName(300, 'q');
    EXPECT_EQ(lexDump("<" + longName + " " + longName + "=1>"),
              "<" + std::string(255, 'q') + " " + std::string(255, 'q') + "=1>");
}

TEST(Lexer, CountsLinesAcrossPages) {
    int before = lexLine;
    lexDump("a\nb<!--\n-->\n<x\ny=\"1\n2\">");
    EXPECT_EQ(lexLine - before, 5);
}

TEST(Lexer, TextModeDropsCarriageReturnsBeforeNewlinesAndStopsAtCtrlZ) {
    std::string raw = "a\r\nb\rc\x1a"
                      "d";
    std::vector<std::uint8_t> in(raw.begin(), raw.end());
    std::vector<std::uint8_t> out = textModeBytes(in.data(), in.size());
    EXPECT_EQ(std::string(out.begin(), out.end()), "a\nb\rc");
}

TEST(StringBuffer, GrowsAndStaysTerminated) {
    ArenaScope arena;
    StringBuffer* b = StringBuffer::create();
    EXPECT_EQ(b->capacity, 16);
    std::string expected;
    for (int i = 0; i < 1000; ++i) {
        char c = static_cast<char>('a' + i % 26);
        StringBuffer::append(b, c);
        expected += c;
    }
    EXPECT_EQ(std::string(b->text()), expected);
    EXPECT_EQ(b->length, 1000);
    EXPECT_GE(b->capacity, b->length + 2);
    // Grown in place at the top of the arena, so the page holds one copy.
    EXPECT_EQ(arenaBytes(arena.page()), sizeof(ArenaBlock) + kArenaBlockBytes);
}

TEST(StringBuffer, TrimGivesBackSpareRoomOnlyAtTheTopOfTheArena) {
    ArenaScope arena;
    StringBuffer* b = StringBuffer::create();
    ArenaBlock* block = arena.page()->blocks;
    for (char c : std::string("seventeen chars!!"))
        StringBuffer::append(b, c);
    ASSERT_EQ(b->capacity, 32);
    StringBuffer::trim(b);
    EXPECT_EQ(b->capacity, 19); // the text, its NUL and one more byte
    EXPECT_EQ(block->used, 32); // 8 + 19, 64-bit aligned
    EXPECT_EQ(std::string(b->text()), "seventeen chars!!");
    // The room given back is handed out again zero-filled.
    auto* next = static_cast<unsigned char*>(toolkitAlloc(16));
    EXPECT_EQ(next, reinterpret_cast<unsigned char*>(b) + 32);
    for (int i = 0; i < 16; ++i)
        ASSERT_EQ(next[i], 0);
    StringBuffer::append(b, 'x'); // grows again, now elsewhere
    EXPECT_EQ(std::string(b->text()), "seventeen chars!!x");
    StringBuffer* older = StringBuffer::create();
    toolkitAlloc(8);
    StringBuffer::trim(older); // no longer the newest: kept as it is
    EXPECT_EQ(older->capacity, 16);
}

} // namespace
