#pragma once
// The screen a download runs under: it counts the bytes of the file chunks
// that pass through it on their way to its owner, the News screen.

#include "shell/MessageTable.h"
#include "shell/Screen.h"

#include <cstdint>

class AloadFile;
class Merror;
class Mshow;

class Transfer : public Screen {
public:
    explicit Transfer(Address owner);

    std::int32_t bytes() const { return bytes_; }

protected:
    int handle(Message* m) override;

private:
    void show(Mshow&);
    void chunk(AloadFile&);
    void error(Merror&);

    static const MessageRow<Transfer> kMessages[];
    std::int32_t bytes_ = 0;
};
