/*
 * Plays both the service and the client's transport in memory, joined by the two byte queues of a
 * FakeLine. The provider pushes a stream module whose slots move bytes between the client and
 * these queues. Polling or waiting on that module runs step(), which reads whole messages through
 * the service's own router and passes them to handle(). There each message is recorded, offered to
 * the test's hooks and, if they decline it, given a built-in answer. No thread is involved, so the
 * service acts only when the client polls or a test calls step().
 */
#include "ScriptedService.h"

#include "comms/StreamHandle.h"
#include "comms/StreamHead.h"

#include <algorithm>
#include <cstring>

// Takes at most n bytes from the front of the queue and returns how many there were. An empty
// queue counts as end of file, but a request for 0 bytes does not.
std::int32_t ServiceEnd::read(char* buffer, std::uint32_t n) {
    std::uint32_t k = std::min<std::uint32_t>(n, std::uint32_t(line_.toService.size()));
    for (std::uint32_t i = 0; i < k; ++i) {
        buffer[i] = char(line_.toService.front());
        line_.toService.pop_front();
    }
    if (k == 0 && n > 0) setEof();
    return std::int32_t(k);
}

std::int32_t ServiceEnd::write(const char* buffer, std::int32_t n) {
    line_.toClient.insert(line_.toClient.end(), buffer, buffer + n);
    return n;
}

ScriptedService::ScriptedService()
    : end_(new ServiceEnd(line, &errors_)),
      router_(new StreamRouter(end_.get(), "S", &errors_, StreamRouter::isClientKind)) {}

ScriptedService::~ScriptedService() = default;

void ScriptedService::newConnection() {
    ++connections;
    // Assigned in place, so references to line stay valid while the bytes of the old connection
    // go.
    line = FakeLine{};
    // A recorded error would keep step() from reading on the new connection.
    errors_.init();
    // The router holds a plain pointer to end_, so it goes first and is rebuilt last. The recorded
    // requests and messages are kept across connections.
    router_.reset();
    end_.reset(new ServiceEnd(line, &errors_));
    router_.reset(new StreamRouter(end_.get(), "S", &errors_, StreamRouter::isClientKind));
}

void ScriptedService::step() {
    // A hook may call client code that polls and so comes back here. The inner call returns at
    // once, and the outer loop goes on with the messages.
    if (stepping_) return;
    stepping_ = true;
    if (clock && clockStepPerPoll) clock->advance(clockStepPerPoll);
    if (onPoll) onPoll();
    // Reads until the router has no message left or an error is recorded.
    while (errors_.lastCode() == 0 && router_->poll() > 0) {
        Message* m = router_->receive();
        if (!m) break;
        handle(m);
    }
    stepping_ = false;
}

void ScriptedService::handle(Message* m) {
    kinds.push_back(m->kind());
    if (m->kind() == A2P::Kind) {
        auto* a = static_cast<A2P*>(m);
        SeenRequest seen;
        std::memset(&seen.nb, 0, sizeof seen.nb);
        // The decoder has to use up exactly the announced length. Otherwise the request is neither
        // recorded nor answered.
        if (decodeMessage(a->record.data(), seen.nb, a->length) == a->length) {
            // The body points into the message: keep a copy of its own.
            if (seen.nb.type >= Pcreate && seen.nb.type <= Pdelete) {
                seen.body.assign(seen.nb.u.obj.body, seen.nb.u.obj.body + seen.nb.u.obj.size);
                // The decoded body points into m, which is deleted below. The copy in seen.body is
                // the one to use.
                seen.nb.u.obj.body = nullptr;
            }
            // Recorded before it is answered, because defaultAnswer() reads the body from
            // requests.back().
            requests.push_back(seen);
            if (!onRequest || !onRequest(requests.back().nb)) defaultAnswer(requests.back().nb);
        }
        delete m;
        return;
    }
    // received takes over the message, so unlike an A2P it is not deleted here and tests can look
    // at it later.
    received.emplace_back(m);
    // A hook that returns true has dealt with the message, and the built-in login answer is left
    // out.
    if (onMessage && onMessage(*m)) return;
    if (m->kind() == Clogin_begin::Kind) {
        if (refuseLogin) {
            Plogin_nak nak{String("go away")};
            send(nak);
            return;
        }
        Plogin_ack ack{1, 123456789};
        send(ack);
        if (sendHello) {
            Phello hello{helloStatus, String(helloName.c_str())};
            send(hello);
        }
    }
}

void ScriptedService::defaultAnswer(const NbMessage& nb) {
    switch (nb.type) {
    case Pfind: {
        if (std::strcmp(nb.u.obj.object, "player") != 0) return;
        player p{};
        // Starts from the player record the client sent, so its nickname comes back unchanged, and
        // then sets the id and first name.
        decodePlayer(requests.back().body.data(), &p, std::int32_t(requests.back().body.size()));
        p.id = userId;
        std::strcpy(p.firstname, "Ann");
        sendRecord(Rfind, "player", &p);
        return;
    }
    case Parrive: {
        // Without answerLogin the arrival gets no answer, and the client's login stays open.
        if (!answerLogin) return;
        NbMessage r{};
        r.type = Rarrived;
        r.u.arrive.id = nb.u.player.id;
        r.u.arrive.status = 3;
        std::memcpy(r.u.arrive.nick, nb.u.player.nickname, sizeof r.u.arrive.nick);
        sendNb(r);
        return;
    }
    default:
        return;
    }
}

void ScriptedService::sendNb(const NbMessage& m) {
    std::uint8_t bytes[kNbEncodeBufferSize];
    int n = encodeMessage(m, bytes);
    P2A p{DataBlock(bytes, n), n};
    send(p);
}

// table must be a name from the record table, because the row is used without a check for null.
// The body is a local buffer; that works because sendNb() encodes the message before this function
// returns.
void ScriptedService::sendRecord(std::uint8_t type, const char* table, const void* record) {
    const RecordTableRow* row = tableByName(table);
    std::uint8_t body[600];
    NbMessage m{};
    m.type = type;
    std::strcpy(m.u.obj.object, table);
    m.u.obj.size = std::uint32_t(encodeRecord(*row, record, body));
    m.u.obj.body = body;
    sendNb(m);
}

void ScriptedService::sendError(const char* reason) {
    NbMessage m{};
    m.type = Rerror;
    m.u.error.cmd = 1;
    std::strcpy(m.u.error.reason, reason);
    sendNb(m);
}

void ScriptedService::sendRead(std::int32_t fid, const std::vector<std::uint8_t>& data) {
    NbMessage m{};
    m.type = Rread;
    m.u.io.fid = fid;
    m.u.io.count = std::uint32_t(data.size());
    m.u.io.data = data.data();
    sendNb(m);
}

void ScriptedService::sendClose(std::int32_t fid, std::uint32_t seq) {
    NbMessage m{};
    m.type = Rclose;
    m.u.open.fid = fid;
    m.u.open.seq = seq;
    sendNb(m);
}

// Searches from the newest back and returns null if there is none. The result points into
// requests, so its body pointer is null for object requests, as set in handle().
const NbMessage* ScriptedService::lastRequest(std::uint8_t type) const {
    for (auto it = requests.rbegin(); it != requests.rend(); ++it)
        if (it->nb.type == type) return &it->nb;
    return nullptr;
}

int ScriptedService::count(std::int16_t kind) const {
    return int(std::count(kinds.begin(), kinds.end(), kind));
}

// Counts decoded database requests by their type, while count() above goes by message kind and so
// sees them all as A2P.
int ScriptedService::countNb(std::uint8_t type) const {
    return int(std::count_if(requests.begin(), requests.end(),
                             [type](const SeenRequest& r) { return r.nb.type == type; }));
}

// ---- the client's top module ----

namespace {

TestProvider* providerOf(StreamModule* self) {
    return static_cast<TestProvider*>(self->priv);
}
FakeLine& lineOf(StreamModule* self) {
    return providerOf(self)->service().line;
}

std::int32_t tOpen(StreamModule* self) {
    return providerOf(self)->openResult;
}
std::int32_t tRead(StreamModule* self, void* buffer, std::int32_t n) {
    FakeLine& line = lineOf(self);
    std::int32_t k = std::min<std::int32_t>(n, std::int32_t(line.toClient.size()));
    auto* out = static_cast<std::uint8_t*>(buffer);
    for (std::int32_t i = 0; i < k; ++i) {
        out[i] = line.toClient.front();
        line.toClient.pop_front();
    }
    return k;
}
std::int32_t tWrite(StreamModule* self, const void* bytes, std::int32_t n) {
    FakeLine& line = lineOf(self);
    if (line.dropped) return -1;
    auto* p = static_cast<const std::uint8_t*>(bytes);
    line.toService.insert(line.toService.end(), p, p + n);
    return n;
}
std::int32_t tWritev(StreamModule* self, const IoPiece* pieces, std::int32_t count) {
    std::int32_t total = 0;
    for (std::int32_t i = 0; i < count; ++i)
        total += tWrite(self, pieces[i].data, pieces[i].length);
    return total;
}
std::int32_t tPoll(StreamModule* self) {
    // The client's poll is what makes the service run, so answers are on the line by the time the
    // client looks for them.
    providerOf(self)->service().step();
    return 0;
}
std::int32_t tNread(StreamModule* self) {
    FakeLine& line = lineOf(self);
    // Bytes that arrived before the drop can still be counted and read. The loss shows as -1 only
    // when they are used up.
    if (line.dropped && line.toClient.empty()) return -1;
    return std::int32_t(line.toClient.size());
}
std::int32_t tEof(StreamModule* self) {
    return lineOf(self).dropped ? 1 : 0;
}
std::int32_t tConnect(StreamModule* self) {
    return providerOf(self)->connectResult;
}
std::int32_t tDisconnect(StreamModule* self) {
    ++providerOf(self)->disconnects;
    return 0;
}
// The timeout is ignored: the service gets one step, and the result tells whether any bytes are
// there for the client.
std::int32_t tWait(StreamModule* self, std::int32_t) {
    providerOf(self)->service().step();
    return lineOf(self).toClient.empty() ? 0 : 1;
}
std::int32_t tDgram(StreamModule* self, std::int32_t on) {
    int mode = providerOf(self)->dgramMode;
    // A negative dgramMode agrees to whatever is asked. Any other value is returned as it is,
    // which lets a test play a refused switch.
    return mode < 0 ? on : mode;
}

} // namespace

const char* TestProvider::start(StreamHandle* handle, SerialModule** lineHolder) {
    ++starts;
    *lineHolder = nullptr;
    // A scripted failure returns before a connection or module exists, so there is nothing to
    // undo. The attempt is still counted in starts.
    if (startFailure) return startFailure;
    service_.newConnection();
    module_ = new StreamModule{};
    module_->magic = STREAM_MODULE_MAGIC;
    module_->handle1 = module_->handle2 = -1;
    // The slots get only the module, and providerOf() finds its way back through priv.
    module_->priv = this;
    module_->push = pushLinkOnly;
    module_->pop = popLinkOnly;
    module_->open = tOpen;
    module_->close = slotNothing;
    module_->read = tRead;
    module_->write = tWrite;
    module_->writev = tWritev;
    module_->poll = tPoll;
    module_->nread = tNread;
    module_->eof = tEof;
    module_->connect = tConnect;
    module_->disconnect = tDisconnect;
    module_->wait = tWait;
    module_->dgram = tDgram;
    module_->reserved = slotNothing;
    handle->push(module_);
    running = true;
    return nullptr;
}

void TestProvider::stop(StreamHandle* handle) {
    ++stops;
    // Popped before it is deleted, since the handle links to the module until then.
    handle->pop();
    delete module_;
    module_ = nullptr;
    running = false;
}
