#pragma once
// The element tree of a page: one fixed table row per known tag (its name,
// whether it holds children, its class of operations and one parameter), the
// elements the parser builds, and the small objects their create operations
// read from the attributes for layout, forms and drawing.

#include "html/Lexer.h"

#include <cstdint>

class BitMap;
class Button;
class Field;
class ScrollBox;
class TextBox;
struct Element;
struct ElementObject;
struct Page;
struct Patch;
struct Stripe;
struct StringBuffer;

struct ElementClass {
    ElementObject* (*create)(Element* element);
    void (*layout)(Element* element);
    void (*display)(Page* page, Stripe* stripe, Patch* patch);
};

struct ElementType {
    const char* name;
    std::int32_t container;
    const ElementClass* elementClass;
    std::int32_t parameter;
};

// Pages hold thousands of elements, so they carry no page, parent or patch:
// everything runs with the page current, the parser keeps the open elements
// itself, and the layout hands each operation its patch.
struct Element {
    const ElementType* type;
    std::int32_t attributeCount;
    union {
        Attribute* attributes; // every element but text
        StringBuffer* text;    // text elements
    };
    Element* firstChild;
    Element* next;
    ElementObject* object; // null when the class makes none
};

enum ObjectKind : std::int32_t {
    kAnchorObject = 0,
    kFontObject = 4,
    kFormObject = 5,
    kImageObject = 7,
    kInputObject = 8,
    kHeadingObject = 13,
    kSelectObject = 15,
    kOptionObject = 16,
    kTextAreaObject = 17,
};

struct ElementObject {
    std::int32_t kind;
};

// A URL split at its last '#'. Both point into the attribute value the URL
// came from, which lives as long as the page, except for the part before a
// '#', which needs its own copy.
struct SplitUrl {
    const char* url;    // without the '#' part
    const char* anchor; // after the '#'; null when nothing follows it or there is none
};

struct AnchorObject : ElementObject {
    SplitUrl href; // url null without "href"
    const char* name;
};
struct FontObject : ElementObject {
    std::int32_t style; // 1 strong, 2 code-like
};
struct FormObject : ElementObject {
    const char* action;
};
// Image alignment keywords.
enum ImageAlign : std::int32_t {
    kAlignBottom = 1,
    kAlignLeft,
    kAlignMiddle,
    kAlignRight,
    kAlignTop
};
struct ImageObject : ElementObject {
    const char* alt;
    SplitUrl src;
    std::int32_t width;
    std::int32_t height;
    std::int32_t align;
};
struct InputObject : ElementObject {
    const char* type;
    const char* name;
    const char* value;
    std::int32_t size;
    std::int32_t maxlength;
    Button* imageButton; // set by layout
    Field* textField;    // set by layout
    Element* form;       // set by layout: the FORM it lies in, also inside a link
};
struct HeadingObject : ElementObject {
    std::int32_t level;
};
struct SelectObject : ElementObject {
    const char* name;
    std::int32_t size;
    std::int32_t multiple;
    ScrollBox* box; // set by layout, with the arrows
    Button* up;
    Button* down;
};
struct OptionObject : ElementObject {
    const char* value;
    std::int32_t selected;
};
struct TextAreaObject : ElementObject {
    const char* name;
    std::int32_t rows;
    std::int32_t cols;
    TextBox* box; // set by layout
};

// Binary search of the table, ignoring letter case; null for an unknown tag.
const ElementType* lookupElement(const char* name);
// The table rows of text and of OPTION (the ones HtmlResources holds).
const ElementType* textElementType();
const ElementType* optionElementType();
bool isTextElement(const Element* element);

// The first attribute of that name, ignoring case; nameless ones are skipped.
Attribute* findAttribute(Element* element, const char* name);
// The value bytes, or null when absent or without value.
const char* stringAttribute(Element* element, const char* name);
// 0 when absent, 1 without a value, else the decimal value (0 when anything
// but digits is in it). Values are capped at 32767, the toolkit's geometry.
int intAttribute(Element* element, const char* name);

// Zero-filled with the kind set; ends the program when none can be had.
void* ObjAlloc(std::int32_t kind, std::size_t bytes);
template <class T>
T* newObject(std::int32_t kind) {
    return static_cast<T*>(ObjAlloc(kind, sizeof(T)));
}
// The text must last as long as the page: the split points into it.
void makeurl(SplitUrl& target, const char* text);
// Whether an INPUT's type is the given one, ignoring case.
bool inputTypeIs(const InputObject* input, const char* type);

// The create operations of the element classes.
ElementObject* c_none(Element* element);
ElementObject* c_heading(Element* element);
ElementObject* c_anchor(Element* element);
ElementObject* c_image(Element* element);
ElementObject* c_form(Element* element);
ElementObject* c_input(Element* element);
ElementObject* c_select(Element* element);
ElementObject* c_option(Element* element);
ElementObject* c_textarea(Element* element);
ElementObject* c_font(Element* element);

// Case-insensitive comparison of ASCII texts.
int compareNoCase(const char* a, const char* b);
