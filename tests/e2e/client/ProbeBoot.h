#pragma once
// A stand-in for the login process, so the shell can be run as a whole
// program before the login screens exist. PROBE_BOOT chooses what it does
// when the run begins:
//   (unset)        draws a frame and waits: Esc quits normally
//   overflow       floods the loopback router "L" (an internal error)
//   fatal-picture  asks for a picture that does not exist (a fatal error)
// It prints "boot begun" once the frame is drawn and "key N" for each key.

#include "framework/Port.h"
#include "framework/Process.h"

class ProbeBoot : public Process {
public:
    ProbeBoot();
    ~ProbeBoot() override;
    void service(Message* m) override;

private:
    void begin();

    Port mouse_;
    Port loopback_;
    Port keyboard_;
    class Button* button_ = nullptr;
};
