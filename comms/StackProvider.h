#pragma once
// Builds, starts, suspends, resumes, drains and removes the modules of a
// stream for CommStack, which drives it without knowing the modules.

class SerialModule;
class StreamHandle;

class StackProvider {
public:
    // Pushes and configures the modules on the handle's stream and may leave
    // the serial line's holder in `lineHolder`; null on success, else a
    // constant error text.
    virtual const char* start(StreamHandle* handle, SerialModule** lineHolder) = 0;
    // Pops the modules again and frees them.
    virtual void stop(StreamHandle* handle) = 0;
    // The service has acknowledged the login: both data-link sequence numbers to 0.
    virtual int online() = 0;
    // Releases the line around a game (the call stays up), and takes it back.
    virtual int suspend() = 0;
    virtual int resume() = 0;
    // Waits until everything written has been sent and acknowledged.
    virtual int drain() = 0;

protected:
    StackProvider() = default;
    // Never deleted through this class.
    ~StackProvider() = default;
};
