#pragma once
// The two small choosers of the search form, of the board's chooser family:
// the kind of competition (FilterComp) and the membership (FilterMember).
// Each shows its radio buttons with the current choice pressed and answers
// its owner with the chosen value or a cancel; the owner deletes it.

#include "screens/board/Chooser.h"

#include <cstdint>
#include <span>

class FilterChooser : public Chooser {
protected:
    // The radio of `chosen` is pressed; any other value only traces
    // "<name>: unexpected case".
    FilterChooser(Address owner, const char* name, const char* picture,
                  std::span<const WidgetRow> radios, int chosen);

    // The first radio down is the choice; with none down it stays.
    void beforeRelease() override;
    std::int32_t chosen() const { return chosen_; }

private:
    int radioCount_;
    std::int32_t chosen_;
};

class FilterComp : public FilterChooser {
public:
    FilterComp(Address owner, int type);

protected:
    void ok() override;
    void cancel() override;
};

class FilterMember : public FilterChooser {
public:
    FilterMember(Address owner, int membership);

protected:
    void ok() override;
    void cancel() override;
};
