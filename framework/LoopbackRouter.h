#pragma once
// A first-in, first-out queue of messages inside the client, kept encoded in
// one Block: every message is copied into bytes when sent and decoded into a
// new object when received.

#include "framework/Block.h"
#include "framework/StackRouter.h"

class LoopbackRouter : public StackRouter {
public:
    LoopbackRouter(const char* name, ErrorList* errors);
    ~LoopbackRouter() override;

    // Appends the message's header and body to the queue; the sender keeps its
    // object. A message that does not fit beside the unread ones records
    // "write overflow" and leaves nothing in the queue.
    void send(Message* m) override;
    // 1 while the queue holds unread bytes, else 0.
    int32_t poll() override;
    // The next message as a new object; null when nothing is unread or when
    // its body did not decode (the error is then in the list).
    Message* receive() override;

    const Block& queue() const { return queue_; }

private:
    Block queue_;
};
