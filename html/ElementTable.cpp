/*
 * Holds the fixed table of known tags and finds rows in it by name. Two included lists are
 * expanded by macros, first into the operation classes and then into the rows that point at them.
 * Since each tag has a single row, an element's type can be tested by comparing row addresses, as
 * isTextElement does.
 */
#include "html/Drawing.h"
#include "html/Element.h"
#include "html/Forms.h"
#include "html/Layout.h"

#include <algorithm>
#include <iterator>

namespace {

#define HTML_CLASS(cls, create, layout, display)                                                   \
    constexpr ElementClass cls##Class{create, layout, display};
#include "html/ElementClasses.def"
#undef HTML_CLASS

// lookupElement needs the rows sorted by compareNoCase, and textElementType needs the text row
// first.
constexpr ElementType kElements[] = {
#define HTML_ELEMENT(name, container, cls, parameter) {name, container, &cls##Class, parameter},
#include "html/Elements.def"
#undef HTML_ELEMENT
};
static_assert(std::size(kElements) == 51);

} // namespace

// The sign gives the order, and a prefix comes first: "H" against "HR" ends with 0 - 'R'. Letters
// are folded to upper case, so '_' sorts after them.
int compareNoCase(const char* a, const char* b) {
    auto upper = [](unsigned char c) { return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; };
    for (;; ++a, ++b) {
        int d = upper(static_cast<unsigned char>(*a)) - upper(static_cast<unsigned char>(*b));
        if (d != 0 || *a == '\0') return d;
    }
}

const ElementType* lookupElement(const char* name) {
    auto less = [](const ElementType& t, const char* n) { return compareNoCase(t.name, n) < 0; };
    const ElementType* end = std::end(kElements);
    const ElementType* t = std::lower_bound(std::begin(kElements), end, name, less);
    // lower_bound stops at the first row not below the name, which for an unknown tag is a
    // neighbour or the end.
    return t != end && compareNoCase(t->name, name) == 0 ? t : nullptr;
}

const ElementType* textElementType() {
    return &kElements[0];
}

const ElementType* optionElementType() {
    static const ElementType* option = lookupElement("OPTION");
    return option;
}

bool isTextElement(const Element* element) {
    return element->type == textElementType();
}
