// The HTML 2.0 character references with their ISO Latin-1 codes.

#include "html/Lexer.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace {

struct Entity {
    const char* name;
    int code;
};

// Sorted by name in byte order: searched by exact comparison.
constexpr Entity kEntities[] = {
    {"AElig", 198},  {"Aacute", 193}, {"Acirc", 194},  {"Agrave", 192}, {"Aring", 197},
    {"Atilde", 195}, {"Auml", 196},   {"Ccedil", 199}, {"ETH", 208},    {"Eacute", 201},
    {"Ecirc", 202},  {"Egrave", 200}, {"Euml", 203},   {"Iacute", 205}, {"Icirc", 206},
    {"Igrave", 204}, {"Iuml", 207},   {"Ntilde", 209}, {"Oacute", 211}, {"Ocirc", 212},
    {"Ograve", 210}, {"Oslash", 216}, {"Otilde", 213}, {"Ouml", 214},   {"THORN", 222},
    {"Uacute", 218}, {"Ucirc", 219},  {"Ugrave", 217}, {"Uuml", 220},   {"Yacute", 221},
    {"aacute", 225}, {"acirc", 226},  {"aelig", 230},  {"agrave", 224}, {"amp", 38},
    {"atilde", 227}, {"auml", 228},   {"ccedil", 231}, {"eacute", 233}, {"ecirc", 234},
    {"egrave", 232}, {"eth", 240},    {"euml", 235},   {"gt", 62},      {"iacute", 237},
    {"icirc", 238},  {"igrave", 236}, {"iuml", 239},   {"lt", 60},      {"nbsp", 160},
    {"ntilde", 241}, {"oacute", 243}, {"ocirc", 244},  {"ograve", 242}, {"oslash", 248},
    {"otilde", 245}, {"ouml", 246},   {"quot", 34},    {"szlig", 223},  {"thorn", 254},
    {"uacute", 250}, {"ucirc", 251},  {"ugrave", 249}, {"uuml", 252},   {"yacute", 253},
};
static_assert(std::size(kEntities) == 65);

// Stands in for a reference that is unknown, malformed or out of range, so the caller gets a
// usable character and no error.
constexpr int kBlank = 32;
// Codes a page character can hold; larger numbers would lose their high bits.
constexpr int kLargestCode = 255;

} // namespace

// Expects the reference without its '&': "amp" gives 38 and "#233" gives 233. Names are
// case-sensitive, as "Eacute" is 201 and "eacute" is 233.
int entityValue(const char* name) {
    if (name[0] == '#') {
        if (name[1] == '\0') return kBlank;
        int value = 0;
        for (const char* p = name + 1; *p != '\0'; ++p) {
            if (!isDigit(static_cast<unsigned char>(*p))) return kBlank;
            // Stops adding digits once the value is too large, so it cannot pass 255 * 10 + 9 =
            // 2559 however long the number is. The loop goes on only to check the remaining
            // characters, and "#99999" ends as a blank.
            if (value <= kLargestCode) value = value * 10 + (*p - '0');
        }
        // Zero is refused as well, since a zero character would end a C string early.
        return value >= 1 && value <= kLargestCode ? value : kBlank;
    }
    auto less = [](const Entity& e, const char* n) { return std::strcmp(e.name, n) < 0; };
    const Entity* end = std::end(kEntities);
    // Byte order puts upper case before lower case, so a new entry in the wrong place could make
    // this search miss names.
    const Entity* e = std::lower_bound(std::begin(kEntities), end, name, less);
    return e != end && std::strcmp(e->name, name) == 0 ? e->code : kBlank;
}
