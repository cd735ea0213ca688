#pragma once
// A table shown as ScrollBoxes side by side: line i of every box belongs to
// entry i, and the entry is found by the text of its first column. Every change
// is made to all boxes at the same line, so the columns never drift apart.

#include <cstdint>
#include <initializer_list>
#include <vector>

class ScrollBox;

class ColumnTable {
public:
    ColumnTable() = default;
    explicit ColumnTable(std::initializer_list<ScrollBox*> columns) : columns_(columns) {}

    int count() const;
    // The row whose first column is exactly `key`, or -1.
    int find(const char* key) const;
    // The row selected in the first column, or -1.
    int selected() const;
    // A new last row, one text per column.
    void append(std::initializer_list<const char*> texts);
    void set(int row, int column, const char* text);
    // The text at a row and column; "" outside the table.
    const char* get(int row, int column) const;
    void remove(int row);
    // Every column by the ScrollBox option (0 one line on, 1 one line back).
    void scroll(std::uint8_t option);

private:
    std::vector<ScrollBox*> columns_;
};
