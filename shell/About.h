#pragma once
// The page about the client, with its version.

#include "shell/PageScreen.h"

class About : public LocalPageScreen {
public:
    explicit About(Address owner);

private:
    void leave() override;
};
