/*
 * Builds the element tree of a page by recursive descent: each open container has its own
 * parseElements call, which pulls tokens through nextToken and returns its list of children. The
 * open containers are also kept in a stack of types, so that an end tag can be matched against
 * outer levels and handed up to them. Text arrives one character at a time and is gathered into
 * one element until something interrupts it. This state is shared at file level, so parseDocument
 * resets it and only one page can be parsed at a time.
 */
#include "html/Parser.h"

#include "html/Page.h"
#include "html/StringBuffer.h"
#include "ui/ToolkitMemory.h"

#include <cstring>

namespace {

constexpr int kMaxAttributes = 128;

// An end tag that belongs to an outer container. The inner level stores it and returns, and the
// next nextToken call delivers it again one level up. Null means nothing is waiting.
const ElementType* pendingEndTag = nullptr;
char tagName[kNameBytes];
Attribute attributeBuffer[kMaxAttributes];
// The types of the open containers, outermost first.
const ElementType* openTypes[kMaxNesting];
int depth = 0;
// The text element being read: its buffer is given back its spare room when
// anything but text follows, before the next tag's attributes are allocated.
Element* openText = nullptr;

void closeText() {
    if (openText != nullptr) StringBuffer::trim(openText->text);
    openText = nullptr;
}

bool isBlankText(int c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Whether a container around the innermost open one has the type.
bool outerIsOpen(const ElementType* type) {
    // The innermost entry is left out because parseElements has already compared it with the
    // parent: at depth 3 only entries 0 and 1 are looked at.
    for (int i = 0; i + 1 < depth; ++i)
        if (openTypes[i] == type) return true;
    return false;
}

// Which types already have an element at one level of the tree.
class TypesSeen {
public:
    void add(const ElementType* t) { bits_ |= bit(t); }
    bool has(const ElementType* t) const { return (bits_ & bit(t)) != 0; }

private:
    static std::uint64_t bit(const ElementType* t) {
        // The bit number is the type's distance from the text type, so types must lie in the same
        // array, from 0 to 63 places after it.
        return std::uint64_t(1) << (t - textElementType());
    }
    std::uint64_t bits_ = 0;
};

} // namespace

ParsedToken nextToken(PageSource& in) {
    // No closeText is needed here: the end tag already passed through the lexer branch below when
    // it was first read.
    if (pendingEndTag != nullptr) {
        ParsedToken t{Token::EndTag, 0, pendingEndTag, nullptr, 0};
        pendingEndTag = nullptr;
        return t;
    }
    LexResult lex = lexToken(in, tagName);
    if (lex.kind != Token::Text) closeText();
    if (lex.kind == Token::Text || lex.kind == Token::EndOfFile)
        return {lex.kind, lex.ch, nullptr, nullptr, 0};
    // An unknown tag gets a null type, yet a start tag's attributes are still read, so that the
    // input moves past them.
    ParsedToken t{lex.kind, 0, lookupElement(tagName), nullptr, 0};
    if (lex.kind == Token::EndTag) return t;
    int n = 0;
    // Attributes are collected in the shared buffer first, so that the page's own array can be
    // allocated at its exact size: three attributes cost three entries, not 128.
    while (n < kMaxAttributes && readAttribute(in, attributeBuffer[n]))
        ++n;
    if (n > 0) {
        t.attributes =
            static_cast<Attribute*>(toolkitAlloc(sizeof(Attribute) * static_cast<std::size_t>(n)));
        // When memory runs out the tag carries on with no attributes and a count of 0.
        if (t.attributes == nullptr) return t;
        std::memcpy(t.attributes, attributeBuffer, sizeof(Attribute) * static_cast<std::size_t>(n));
        t.attributeCount = n;
    }
    return t;
}

Element* newElement(const ElementType* type, std::int32_t attributeCount, Attribute* attributes,
                    StringBuffer* text, Element*, Page*) {
    auto* e = static_cast<Element*>(toolkitAlloc(sizeof(Element)));
    if (e == nullptr) {
        html_error("Failed to allocate element");
        return nullptr;
    }
    e->type = type;
    e->attributeCount = attributeCount;
    if (text != nullptr)
        e->text = text;
    else
        e->attributes = attributes;
    e->firstChild = nullptr;
    e->next = nullptr;
    e->object = nullptr;
    return e;
}

// Reads one level and returns its first element, or null if it is empty. For container A holding
// container B, followed by /A, the call for B finds A in the outer stack, stores the tag and
// returns; the call for A then receives /A again, matches its parent and returns too.
Element* parseElements(PageSource& in, Element* parent, Page* page) {
    Element* head = nullptr;
    Element* tail = nullptr;
    Element* last = nullptr;
    TypesSeen seen;
    auto link = [&](Element* e) {
        if (tail != nullptr)
            tail->next = e;
        else
            head = e;
        tail = e;
        seen.add(e->type);
    };
    for (;;) {
        ParsedToken t = nextToken(in);
        switch (t.kind) {
        case Token::EndOfFile:
            return head;
        case Token::StartTag: {
            // An unknown tag leaves last alone, so the text on both sides of it joins into one
            // element.
            if (t.type == nullptr) break;
            Element* e = newElement(t.type, t.attributeCount, t.attributes, nullptr, parent, page);
            if (e == nullptr) break;
            link(e);
            // At the nesting limit the element is still linked, but no level is opened, so what
            // follows it becomes its siblings.
            if (t.type->container && depth < kMaxNesting) {
                openTypes[depth++] = t.type;
                e->firstChild = parseElements(in, e, page);
                --depth;
            }
            last = e;
            break;
        }
        case Token::EndTag:
            if (t.type == nullptr) break;
            // The end tag of a non-container closes no level. It only ends the current text, so
            // that later text starts a new element.
            if (!t.type->container && seen.has(t.type)) {
                last = nullptr;
                break;
            }
            if (parent != nullptr && parent->type == t.type) return head;
            // Returning closes this container although its own end tag never came; the same
            // happens at each level up to the matching one.
            if (parent != nullptr && outerIsOpen(t.type)) {
                pendingEndTag = t.type;
                return head;
            }
            html_error("no open tag for /%s", t.type->name);
            last = nullptr;
            break;
        case Token::Text:
            // Blanks are kept inside a running text, but those before its first visible character
            // are dropped.
            if (last != nullptr && isTextElement(last)) {
                StringBuffer::append(last->text, static_cast<char>(t.ch));
            } else if (!isBlankText(t.ch)) {
                Element* e = newElement(textElementType(), 0, nullptr, nullptr, parent, page);
                if (e == nullptr) break;
                // Made after the element, the text is the page's newest
                // allocation and grows in place.
                e->text = StringBuffer::create();
                StringBuffer::append(e->text, static_cast<char>(t.ch));
                link(e);
                last = e;
                openText = e;
            }
            break;
        }
    }
}

Element* parseDocument(PageSource& in, Page* page) {
    // These variables outlive a parse, so anything left from an earlier page is cleared first.
    pendingEndTag = nullptr;
    depth = 0;
    openText = nullptr;
    Element* root = parseElements(in, nullptr, page);
    closeText();
    pendingEndTag = nullptr;
    return root;
}

// Recursion follows children only and siblings are looped over, so stack use depends on nesting,
// not on the length of the page.
void createObjects(Element* first) {
    for (Element* e = first; e != nullptr; e = e->next) {
        createObjects(e->firstChild);
        e->object = e->type->elementClass->create(e);
    }
}
