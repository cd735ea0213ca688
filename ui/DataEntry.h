#pragma once
// A tagged reference to a Field (type 0) or a TextBox (type 1), so that a
// screen can hold both kinds of text entry in one focus order.

#include "ui/Geometry.h"

#include <cstdint>

class Field;
class TextBox;

class DataEntry {
public:
    static constexpr std::uint8_t kField = 0;
    static constexpr std::uint8_t kTextBox = 1;

    DataEntry(std::uint8_t type, void* widget) : type(type), widget(widget) {}
    explicit DataEntry(Field* f) : type(kField), widget(f) {}
    explicit DataEntry(TextBox* t) : type(kTextBox), widget(t) {}

    int Render();
    void HaltRender();
    Point HitTest(Point screen);
    int Focus(Point local);
    int FocusOff();
    int FocusOn();
    // A Field gives Enter back (*consumed 0); a TextBox gives it back on its last line.
    int NewChar(int key, int* consumed);

    std::uint8_t type;
    void* widget; // not owned

private:
    Field* field() const { return static_cast<Field*>(widget); }
    TextBox* box() const { return static_cast<TextBox*>(widget); }
    void unexpected(const char* text) const;
};
