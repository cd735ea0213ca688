#pragma once
// The parser: turns the lexer's tokens into the element tree of a page,
// repairing malformed nesting, then runs every element's create operation.

#include "html/Element.h"

struct ParsedToken {
    Token kind;
    int ch;                  // Text
    const ElementType* type; // tags; null for a tag not in the table
    Attribute* attributes;   // start tags with attributes
    std::int32_t attributeCount;
};

// Tags are nested at most this deep; a container opened deeper holds nothing,
// so hostile pages cannot exhaust the stack of the recursive walks.
inline constexpr int kMaxNesting = 100;

ParsedToken nextToken(PageSource& in);
Element* parseElements(PageSource& in, Element* parent, Page* page);
// Parses a whole page: the first element of its top level.
Element* parseDocument(PageSource& in, Page* page);
Element* newElement(const ElementType* type, std::int32_t attributeCount, Attribute* attributes,
                    StringBuffer* text, Element* parent, Page* page);
// Children before their parent, in document order.
void createObjects(Element* first);
