/*
 * Keeps several ScrollBoxes in step as one table, with the first box deciding the row count, the
 * key search and the selection. get, set and remove check the row against that count, so a row
 * outside it leaves the boxes untouched.
 */
#include "screens/lobby/ColumnTable.h"

#include "ui/ScrollBox.h"

int ColumnTable::count() const {
    return columns_.empty() ? 0 : columns_.front()->GetCount();
}

int ColumnTable::find(const char* key) const {
    return columns_.empty() || key == nullptr ? -1 : columns_.front()->Find(key);
}

int ColumnTable::selected() const {
    return columns_.empty() ? -1 : columns_.front()->GetState();
}

void ColumnTable::append(std::initializer_list<const char*> texts) {
    // Taken once before the loop, since filling the first box raises count().
    int row = count();
    auto text = texts.begin();
    // Missing texts become "": two texts for three columns leave the third blank.
    for (ScrollBox* column : columns_)
        column->SetField(row, text != texts.end() ? *text++ : "");
}

void ColumnTable::set(int row, int column, const char* text) {
    if (row < 0 || row >= count() || column < 0 || column >= static_cast<int>(columns_.size()))
        return;
    columns_[static_cast<std::size_t>(column)]->SetField(row, text);
}

const char* ColumnTable::get(int row, int column) const {
    if (row < 0 || row >= count() || column < 0 || column >= static_cast<int>(columns_.size()))
        return "";
    const char* text = columns_[static_cast<std::size_t>(column)]->GetField(row);
    return text != nullptr ? text : "";
}

void ColumnTable::remove(int row) {
    if (row < 0 || row >= count()) return;
    for (ScrollBox* column : columns_)
        column->DeleteField(row);
}

void ColumnTable::scroll(std::uint8_t option) {
    for (ScrollBox* column : columns_)
        column->Scroll(option);
}
