/*
 * Declares a local page screen that supplies its own leave step.
 */
#pragma once
// The help pages.

#include "shell/PageScreen.h"

class Help : public LocalPageScreen {
public:
    explicit Help(Address owner);

private:
    void leave() override;
};
