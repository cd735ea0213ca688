// The create operations: each reads the attributes its element needs.

#include "html/Element.h"
#include "html/Page.h"
#include "html/StringBuffer.h"
#include "service/ApiState.h"
#include "ui/ToolkitMemory.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr int kLargestNumber = 32767;

// The names stand in the order of the ImageAlign values, so the index gives the value: "right" is
// at index 3 and yields 1 + 3 = kAlignRight. A missing or unknown keyword means middle.
int alignment(const char* text) {
    if (text == nullptr) return kAlignMiddle;
    static constexpr const char* kNames[] = {"bottom", "left", "middle", "right", "top"};
    for (int i = 0; i < 5; ++i)
        if (compareNoCase(text, kNames[i]) == 0) return kAlignBottom + i;
    return kAlignMiddle;
}

} // namespace

Attribute* findAttribute(Element* element, const char* name) {
    // A text element keeps its text in the union that otherwise holds the attributes, so its
    // attribute list must not be read.
    if (isTextElement(element)) return nullptr;
    for (int i = 0; i < element->attributeCount; ++i) {
        Attribute& a = element->attributes[i];
        if (a.name != nullptr && compareNoCase(a.name, name) == 0) return &a;
    }
    return nullptr;
}

const char* stringAttribute(Element* element, const char* name) {
    Attribute* a = findAttribute(element, name);
    return a != nullptr && a->value != nullptr ? a->value->text() : nullptr;
}

int intAttribute(Element* element, const char* name) {
    Attribute* a = findAttribute(element, name);
    if (a == nullptr) return 0;
    // A bare attribute serves as a flag, as in MULTIPLE or SELECTED.
    if (a->value == nullptr) return 1;
    const char* p = a->value->text();
    if (*p == '\0') return 0;
    int value = 0;
    for (; *p != '\0'; ++p) {
        if (!isDigit(static_cast<unsigned char>(*p))) return 0;
        value = value * 10 + (*p - '0');
        // Capping after each digit keeps the product small: value never exceeds 32767 * 10 + 9
        // before the cap, so no length of digits overflows. "70000" ends as 32767, while "12px"
        // and "-5" give 0.
        if (value > kLargestNumber) value = kLargestNumber;
    }
    return value;
}

// No constructor runs, so this suits plain structs that begin with ElementObject. The zero fill
// matters later: drawing and click code test pointers such as src.url, imageButton and box for
// null to see whether they were set.
void* ObjAlloc(std::int32_t kind, std::size_t bytes) {
    auto* object = static_cast<ElementObject*>(toolkitAlloc(bytes));
    if (object == nullptr) {
        std::fputs("Out of memory in ObjAlloc\n", stderr);
        std::exit(1);
    }
    std::memset(object, 0, bytes);
    // Set after the fill, which would otherwise erase it. Code that casts an ElementObject to its
    // real struct relies on this value.
    object->kind = kind;
    return object;
}

// "a.html#b" gives url "a.html" and anchor "b"; "a.html#" gives the same url and a null anchor;
// "#top" gives an empty url, not a null one. text must not be null, which the callers check first.
void makeurl(SplitUrl& target, const char* text) {
    target.url = text;
    target.anchor = nullptr;
    if (const char* hash = std::strrchr(text, '#')) {
        target.url = copyText(text, static_cast<std::size_t>(hash - text));
        if (hash[1] != '\0') target.anchor = hash + 1;
    }
}

bool inputTypeIs(const InputObject* input, const char* type) {
    return input->type != nullptr && compareNoCase(input->type, type) == 0;
}

ElementObject* c_none(Element*) {
    return nullptr;
}

ElementObject* c_heading(Element* e) {
    auto* h = newObject<HeadingObject>(kHeadingObject);
    // Takes the level from the tag name, so "H3" gives 3; a second character that is not 1 to 9
    // gives level 1.
    char digit = e->type->name[1];
    h->level = digit >= '1' && digit <= '9' ? digit - '0' : 1;
    return h;
}

ElementObject* c_anchor(Element* e) {
    auto* a = newObject<AnchorObject>(kAnchorObject);
    // Without an href the url stays null from the zero fill, and linkUrl then returns null. The
    // name is read either way, so an anchor can be a link, a target or both.
    if (const char* href = stringAttribute(e, "href")) makeurl(a->href, href);
    a->name = stringAttribute(e, "name");
    return a;
}

ElementObject* c_font(Element* e) {
    auto* f = newObject<FontObject>(kFontObject);
    // The style comes from the table row and not from an attribute, so tags with different styles
    // can share this operation.
    f->style = e->type->parameter;
    return f;
}

ElementObject* c_form(Element* e) {
    auto* f = newObject<FormObject>(kFormObject);
    f->action = stringAttribute(e, "action");
    return f;
}

ElementObject* c_image(Element* e) {
    traceLine("c_image");
    auto* image = newObject<ImageObject>(kImageObject);
    image->alt = stringAttribute(e, "alt");
    const char* src = stringAttribute(e, "src");
    // Without a source only alt is filled in. The align field then stays 0, which is none of the
    // ImageAlign values, and d_image requests nothing because src.url is null.
    if (src == nullptr) return image;
    traceLine(("c_image: makeurl (" + std::string(src) + ")").c_str());
    makeurl(image->src, src);
    image->width = intAttribute(e, "width");
    image->height = intAttribute(e, "height");
    image->align = alignment(stringAttribute(e, "align"));
    return image;
}

ElementObject* c_input(Element* e) {
    // The button, field and form pointers stay null here; the click and form code checks them
    // before use.
    auto* input = newObject<InputObject>(kInputObject);
    input->type = stringAttribute(e, "type");
    input->name = stringAttribute(e, "name");
    input->value = stringAttribute(e, "value");
    input->size = intAttribute(e, "size");
    input->maxlength = intAttribute(e, "maxlength");
    return input;
}

ElementObject* c_select(Element* e) {
    auto* select = newObject<SelectObject>(kSelectObject);
    select->name = stringAttribute(e, "name");
    select->size = intAttribute(e, "size");
    select->multiple = intAttribute(e, "multiple");
    return select;
}

ElementObject* c_option(Element* e) {
    auto* option = newObject<OptionObject>(kOptionObject);
    option->value = stringAttribute(e, "value");
    option->selected = intAttribute(e, "selected");
    return option;
}

ElementObject* c_textarea(Element* e) {
    auto* area = newObject<TextAreaObject>(kTextAreaObject);
    area->name = stringAttribute(e, "name");
    area->rows = intAttribute(e, "rows");
    area->cols = intAttribute(e, "cols");
    return area;
}
