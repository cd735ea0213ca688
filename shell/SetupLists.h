#pragma once
// The Setup screen's list windows and the fields whose text may be longer than
// they can hold.

#include <functional>
#include <string>

class Field;
class ListBox;

// The first item shown when item i of n must be seen in a window of v lines.
int windowFirst(int i, int n, int v);

// The part of a list that a ListBox shows: the items from first(), one a line.
// The items stay with the screen; the window asks for an item's text by index.
class ListWindow {
public:
    using ItemText = std::function<const std::string&(int)>;

    ListWindow() = default;
    ListWindow(ListBox* box, ItemText text) : box_(box), text_(std::move(text)) {}

    int lines() const;
    int first() const { return first_; }
    // The item shown on a line, or -1 for an empty line.
    int itemAt(int line, int count) const;

    // Clears the lines and shows the items from `first` on.
    void show(int count, int first);
    // As show, after the list lost an item: the window moves back by one when
    // it now runs past the end.
    void showShrunk(int count);
    // Places the window by windowFirst, refills it and selects item i.
    void showItem(int i, int count);
    // One line back or on, when there is more that way; the selection moves
    // with its item. True when it scrolled.
    bool step(bool back, int count);

    // The selected item, or -1.
    int selected(int count) const;
    void unselect();

private:
    void fill(int line, int count);

    ListBox* box_ = nullptr;
    ItemText text_;
    int first_ = 0;
};

// A field that shows what it can of a longer text and gives the whole text
// back until the user changes what it shows.
class KeptText {
public:
    KeptText() = default;
    explicit KeptText(Field* field) : field_(field) {}

    void set(const std::string& text);
    std::string text() const;

private:
    Field* field_ = nullptr;
    std::string full_;
    std::string shown_;
};
