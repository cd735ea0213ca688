/*
 * Slides a list window over items kept elsewhere and keeps long texts whole behind short fields;
 * first_ ties each line to its item, so it is set before lines are filled.
 */
#include "shell/SetupLists.h"

#include "ui/Field.h"
#include "ui/ListBox.h"

#include <algorithm>

// With n 10 and v 4, item 3 gives 0, item 5 gives 4 (one item above it stays visible) and item 8
// gives 6, the last full window.
int windowFirst(int i, int n, int v) {
    if (v >= n || i < v) return 0;
    if (i >= n - v) return n - v;
    return i - 1;
}

int ListWindow::lines() const {
    return box_ != nullptr ? box_->GetLines() : 0;
}

int ListWindow::itemAt(int line, int count) const {
    int item = first_ + line;
    return line >= 0 && line < lines() && item < count ? item : -1;
}

void ListWindow::fill(int line, int count) {
    int item = itemAt(line, count);
    box_->SetField(line, item >= 0 ? text_(item).c_str() : "");
}

void ListWindow::show(int count, int first) {
    first_ = std::max(0, first);
    box_->Clear();
    for (int line = 0; line < lines(); ++line)
        fill(line, count);
}

void ListWindow::showShrunk(int count) {
    int first = first_;
    if (first > 0 && first + lines() > count) --first;
    show(count, first);
}

void ListWindow::showItem(int i, int count) {
    show(count, windowFirst(i, count, lines()));
    box_->SetState(i - first_);
}

bool ListWindow::step(bool back, int count) {
    if (back ? first_ <= 0 : first_ + lines() >= count) return false;
    box_->Scroll(back ? 1 : 0);
    first_ += back ? -1 : 1;
    fill(back ? 0 : lines() - 1, count);
    return true;
}

int ListWindow::selected(int count) const {
    return itemAt(box_->GetState(), count);
}

void ListWindow::unselect() {
    box_->SetState(-1);
}

void KeptText::set(const std::string& text) {
    full_ = text;
    field_->SetText(text.c_str());
    // Read back because the field may hold less than it was given; text() compares against this to
    // notice an edit.
    shown_ = field_->GetText();
}

std::string KeptText::text() const {
    std::string now = field_->GetText();
    return now == shown_ ? full_ : now;
}
