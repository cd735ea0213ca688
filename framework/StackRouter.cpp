/*
 * Routes messages whose destination address is 0 to the process that opened a port last, by
 * keeping copies of the open addresses beside the base router's bookkeeping.
 */
#include "framework/StackRouter.h"

#include "framework/Message.h"

#include <new>

StackRouter::StackRouter(const char* name, ErrorList* errors) : Router(name, errors) {}

StackRouter::~StackRouter() = default;

Process* StackRouter::route(Message* m) {
    if (!m) return nullptr;
    if (m->to().value() != 0) return Router::route(m);
    return top_ ? top_ : defaultProcess_;
}

Address StackRouter::open(Process* p) {
    Address a = Router::open(p);
    Address* copy = new (std::nothrow) Address(a);
    if (copy && !stack_.append(copy)) delete copy;
    top_ = p;
    return a;
}

void StackRouter::close(Address a) {
    Router::close(a);
    for (int32_t i = stack_.count() - 1; i >= 0; --i) {
        if (*stack_.at(i) == a) {
            stack_.remove(i);
            break;
        }
    }
    // With 5, 7 and 9 open, closing 9 puts 7's process on top, while closing 7 leaves 9's there.
    top_ = stack_.count() > 0 ? addresses_->find(*stack_.at(stack_.count() - 1)) : nullptr;
}
