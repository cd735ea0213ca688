#pragma once
// First process of the client API's chain. On a connect request it starts the
// communication stack and opens the login with the service; the service's
// acknowledgement creates Init, which carries the login on. At the end of the
// chain it says goodbye to the service, stops the stack and announces the
// disconnection.

#include "framework/ErrorList.h"
#include "service/ApiProcess.h"

class Init;

class Root : public ApiProcess {
public:
    Root();
    ~Root() override;
    void service(Message* m) override;

    // Ends the connection at once, whatever state the chain is in: deletes
    // the chain, says goodbye unless the connection has ended, stops the
    // stack and frees the file ids. Adisconnect only when `announce`.
    void endConnection(bool announce);
    // The stack runs or a chain exists.
    bool connectionOpen() const;

    Init* init = nullptr;
    ErrorList errors;

private:
    void connect(Message* m);
};
