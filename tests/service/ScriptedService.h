#pragma once
// A scripted service for the client API's tests, at the envelope level: the
// test provider pushes an in-memory module onto the client's stream, whose
// bytes reach a StreamRouter of the service's own (the framework's encoding,
// the client's kinds accepted). The service runs whenever the client's stack
// is polled, so it answers inside the client's synchronous waits too.

#include "comms/StackProvider.h"
#include "comms/StreamModule.h"
#include "framework/ByteStream.h"
#include "framework/ErrorList.h"
#include "framework/Messages.h"
#include "framework/StreamRouter.h"
#include "platform/core/Clock.h"
#include "service/NbMessage.h"

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// The line between the client's stack and the service.
struct FakeLine {
    std::deque<std::uint8_t> toService;
    std::deque<std::uint8_t> toClient;
    bool dropped = false; // the client's stack reports the line gone
};

class ScriptedService;

// The service's end of the line.
class ServiceEnd final : public ByteStream {
public:
    ServiceEnd(FakeLine& line, ErrorList* errors) : ByteStream(errors), line_(line) {}
    std::int32_t read(char* buffer, std::uint32_t n) override;
    std::int32_t write(const char* buffer, std::int32_t n) override;
    std::int32_t available() override { return std::int32_t(line_.toService.size()); }
    std::int32_t handle() override { return -1; }
    std::int32_t wait(std::int32_t) override { return 0; }

private:
    FakeLine& line_;
};

// One request that arrived in an A2P, with a copy of its body.
struct SeenRequest {
    NbMessage nb;
    std::vector<std::uint8_t> body;
};

class ScriptedService {
public:
    ScriptedService();
    ~ScriptedService();

    // Runs the service on what has arrived (called by the client's polls).
    void step();
    // A fresh line and envelope state for a new connection.
    void newConnection();
    int connections = 0;

    // Sending to the client.
    void send(Message& m) { router_->send(&m); }
    void sendNb(const NbMessage& m);
    void sendRecord(std::uint8_t type, const char* table, const void* record);
    void sendError(const char* reason);
    // A list's replies: the bytes of a read, and the end of a close.
    void sendRead(std::int32_t fid, const std::vector<std::uint8_t>& data);
    void sendClose(std::int32_t fid, std::uint32_t seq);

    FakeLine line;
    // What the client sent, in order.
    std::vector<std::int16_t> kinds;
    std::vector<SeenRequest> requests;
    std::vector<std::unique_ptr<Message>> received; // every non-A2P message

    // Behaviour.
    bool refuseLogin = false; // Plogin_nak instead of Plogin_ack
    bool sendHello = true;    // Phello right after Plogin_ack
    int helloStatus = 1;
    std::string helloName = "ROOT";
    bool answerLogin = true; // Rarrived for Parrive
    std::int32_t userId = 42;
    int clockStepPerPoll = 0; // seconds the fake clock moves per client poll
    platform::FakeClock* clock = nullptr;
    // Called for every NB request; return true when it answered itself.
    std::function<bool(const NbMessage&)> onRequest;
    std::function<bool(Message&)> onMessage;
    // Called at every client poll, before the service looks at the line.
    std::function<void()> onPoll;

    const NbMessage* lastRequest(std::uint8_t type) const;
    int count(std::int16_t kind) const;
    int countNb(std::uint8_t type) const;

private:
    void handle(Message* m);
    void defaultAnswer(const NbMessage& nb);

    ErrorList errors_;
    std::unique_ptr<ServiceEnd> end_;
    std::unique_ptr<StreamRouter> router_;
    bool stepping_ = false;
};

// The provider the tests bind: pushes a module that speaks over the line.
class TestProvider final : public StackProvider {
public:
    explicit TestProvider(ScriptedService& service) : service_(service) {}
    const char* start(StreamHandle* handle, SerialModule** lineHolder) override;
    void stop(StreamHandle* handle) override;
    int online() override { return ++onlines, 0; }
    int suspend() override { return ++suspends, 0; }
    int resume() override { return ++resumes, 0; }
    // The link delivers what is still queued: the service sees it now.
    int drain() override {
        ++drains;
        service_.step();
        return 0;
    }

    const char* startFailure = nullptr; // returned by start
    int openResult = 0;
    int connectResult = 0; // non-zero: a failed (or cancelled) dial
    int dgramMode = -1;    // -1: the module takes what it is asked
    int starts = 0, stops = 0, onlines = 0, suspends = 0, resumes = 0, drains = 0;
    int disconnects = 0;
    bool running = false;

    ScriptedService& service() { return service_; }

private:
    ScriptedService& service_;
    StreamModule* module_ = nullptr;
};
