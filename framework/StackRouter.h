#pragma once
// A router whose unaddressed messages go to the process with the newest
// still-open port, else to the default process.

#include "framework/Router.h"

class StackRouter : public Router {
public:
    StackRouter(const char* name, ErrorList* errors);
    ~StackRouter() override;

    Process* route(Message* m) override;
    Address open(Process* p) override;
    void close(Address a) override;

    // The process of the newest still-open address; null when none is open.
    Process* top() const { return top_; }

private:
    OwningPtrVector<Address> stack_; // open addresses, newest last
    Process* top_ = nullptr;
};
