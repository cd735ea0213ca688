#pragma once
// A screen's widgets as a table of rows, one row per widget in the order the
// screen declares them: kind, name, place, pictures, font and the panel list
// it joins. The screen base builds, draws and deletes them; the screen's code
// reaches a widget by its row index.

#include "ui/Geometry.h"

#include <cstdint>

enum class WidgetKind : std::uint8_t {
    Ground,     // a background drawn once at construction, its picture then released
    Overlay,    // a picture with save-under, put up by showPictures()
    Button,     // image: the up picture of an image table entry
    Field,      // text field in `font`
    TextBox,    // lines of text in `font`
    ListBox,    // lines in `font`, the selected one in the high font
    ScrollBox,  // lines in `font`, selected in the high font, hot in the hot font
    IntRange,   // value, min and max in a, b, c
    MonthConst, // month index in a
    Common,     // one of the common buttons: name "help", "quit", "news" or "parl"
};

// The panel list a widget joins; None leaves it out of the panel's handling.
enum class PanelList : std::uint8_t {
    None,
    Buttons,
    Radio1,
    Radio2,
    Toggles,
    Fields,
    ShownFields,
    Entries,      // a Field or TextBox in the data-entry focus group
    ShownEntries, // shown through a data entry but never focused
    TextBoxes,
    ListBoxes,
    ScrollBoxes,
    IntRanges,
    MonthConsts,
};

enum class FontName : std::uint8_t { Normal, High, Hot, Password, Icon, Status };

// Row flags.
inline constexpr std::uint8_t kCentred = 1;    // Field: centred text
inline constexpr std::uint8_t kSelectable = 2; // ScrollBox: lines can be selected
inline constexpr std::uint8_t kFocused = 4;    // Field/TextBox/entry: has the focus at first
inline constexpr std::uint8_t kGrey = 8;       // Button: shown grey and never pressed
inline constexpr std::uint8_t kUnshown = 16;   // never drawn (a button the screen does not offer)
inline constexpr std::uint8_t kFramed = 32;    // ScrollBox: drawn with a frame

struct WidgetRow {
    WidgetKind kind;
    const char* name;
    Rect rect; // x, y, w, h on the full-screen frame; Ground and Overlay use x and y
    const char* image = nullptr; // Button: up picture; Ground/Overlay: picture name
    PanelList list = PanelList::None;
    FontName font = FontName::Normal;
    std::uint8_t flags = 0;
    std::int32_t a = 0, b = 0, c = 0;
};

// Shorthands that read like the layout tables they come from.
constexpr WidgetRow ground(const char* picture, std::int16_t x, std::int16_t y) {
    return {WidgetKind::Ground, picture, Rect(x, y, 0, 0), picture};
}
constexpr WidgetRow overlay(const char* picture, std::int16_t x, std::int16_t y) {
    return {WidgetKind::Overlay, picture, Rect(x, y, 0, 0), picture};
}
constexpr WidgetRow button(const char* name, Rect r, const char* upImage,
                           PanelList list = PanelList::Buttons, std::uint8_t flags = 0) {
    return {WidgetKind::Button, name, r, upImage, list, FontName::Normal, flags};
}
constexpr WidgetRow toggle(const char* name, Rect r, const char* upImage) {
    return {WidgetKind::Button, name, r, upImage, PanelList::Toggles};
}
constexpr WidgetRow field(const char* name, Rect r, PanelList list = PanelList::Fields,
                          FontName font = FontName::Normal, std::uint8_t flags = 0) {
    return {WidgetKind::Field, name, r, nullptr, list, font, flags};
}
constexpr WidgetRow textBox(const char* name, Rect r, PanelList list = PanelList::TextBoxes,
                            std::uint8_t flags = 0) {
    return {WidgetKind::TextBox, name, r, nullptr, list, FontName::Normal, flags};
}
constexpr WidgetRow listBox(const char* name, Rect r) {
    return {WidgetKind::ListBox, name, r, nullptr, PanelList::ListBoxes};
}
constexpr WidgetRow scrollBox(const char* name, Rect r, std::uint8_t flags = kSelectable) {
    return {WidgetKind::ScrollBox, name, r, nullptr, PanelList::ScrollBoxes,
            FontName::Normal,      flags};
}
constexpr WidgetRow intRange(const char* name, Rect r, std::int32_t value, std::int32_t min,
                             std::int32_t max) {
    return {WidgetKind::IntRange, name, r,     nullptr, PanelList::IntRanges,
            FontName::Normal,     0,    value, min,     max};
}
constexpr WidgetRow monthConst(const char* name, Rect r, std::int32_t index) {
    return {WidgetKind::MonthConst, name, r,    nullptr, PanelList::MonthConsts,
            FontName::Normal,       0,    index};
}
// A common button; offered (in the panel's buttons), shown grey, or not shown.
enum class Offer : std::uint8_t { Active, Grey, Absent };
constexpr WidgetRow common(const char* name, Offer offer) {
    return {WidgetKind::Common,
            name,
            Rect(),
            nullptr,
            offer == Offer::Active ? PanelList::Buttons : PanelList::None,
            FontName::Normal,
            static_cast<std::uint8_t>(offer == Offer::Grey     ? kGrey
                                      : offer == Offer::Absent ? kUnshown
                                                               : 0)};
}
