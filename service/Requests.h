#pragma once
// The request and reply core of the client API: every request leaves through
// sendRequest as an A2P on router "C"; database replies and lobby notices
// become A-messages on router "A"; the synchronous waits poll router "C".

#include "service/NbMessage.h"
#include "service/Records.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

class Message;
class Process;

// Functions a synchronous wait calls: `idle` while nothing has arrived,
// `handler` for a message of another kind. A non-zero result ends the wait.
using WaitIdle = int (*)(Process* owner);
using WaitHandler = int (*)(Message* m, Process* owner);

// Results of CAWAIT besides 0 (arrived) and what idle or handler returned.
inline constexpr int kWaitFailed = -1;      // no router "C", an error on it, or its end
inline constexpr int kWaitTimedOut = -2;    // nothing within kServiceWaitSeconds
inline constexpr int kWaitInterrupted = -3; // the API's interrupted flag was set

// Waits on router "C" for a message of `kind`. Every other message goes to
// `handler`, else it is traced and dropped. The message that ended the wait is
// kept until the next wait (CAWAIT_message).
int CAWAIT(std::int16_t kind, Process* owner, WaitIdle idle, WaitHandler handler);
Message* CAWAIT_message();
// Result of the last CAWAIT.
int CAWAIT_result();

// A request record of the type, every other byte zero.
NbMessage newRequest(std::uint8_t type);

// Sends the request as an A2P on router "C": 0, or -1 when it cannot be
// encoded (Mproto posted) or there is no connection (nothing posted).
int sendRequest(const NbMessage& request);

// Waits for one P2A and decodes it into the shared reply record; null after a
// failed wait (Merror "Connection Lost", Merror with apiNoAnswer after the
// time-out, nothing when interrupted, else Mproto) or a failed decode (Mproto).
NbMessage* awaitReply(Process* owner, WaitIdle idle, WaitHandler handler);

// Pleave with the user's id and nickname and "User disconnected".
int sendUserDisconnected();

// The record buffer into which every database reply is decoded; valid until
// the next database reply. Acreate, Afind, Aupdate and Adelete refer to it.
extern AnyRecord dbReplyRecord;

// Encodes the record of the row's type into `body` (kNbEncodeBufferSize
// bytes) and points the request at it; the record's length, 0 on failure.
int encodeDbRequest(const RecordTableRow& row, NbMessage& request, std::uint8_t* body,
                    const void* record);

// Database requests by table code: 0 when sent, -1 with apiErrorText set.
int dbCreate(int code, const void* record);
int dbUpdate(int code, const void* record);
int dbFind(int code, const void* record);
int dbDelete(int code, const void* record);

// Rcreate, Rupdate, Rfind and Rdelete to Acreate, Aupdate, Afind, Adelete;
// false for other types.
bool dispatchDbReply(const NbMessage& reply);
// Decodes the body by the table's name and posts the answer, whose record
// field is set to the decoded record; Mproto instead when the table is
// unknown or the body does not decode. `recordField` is the answer's field.
void postDbReply(Message& answer, std::int32_t& recordField, const char* table, std::uint32_t size,
                 const std::uint8_t* body);

// The lobby notices Roffer, Rretract, Raccept, Rreject, Lselect, Ldeselect
// and Rretraction to their A-messages; false for other types.
bool dispatchNotice(const NbMessage& reply);

// Posting on a router: Router::send on the router itself, no addresses.
void postOnA(Message& m);
void postOnU(Message& m);

// `prefix` and the message on the trace log.
void traceMessage(const char* prefix, const Message& m);
// A message a process has no row for: traced after `where`, and Mproto on router "A" so that
// the application hears of it.
void refuseUnexpected(const char* where, const Message& m);

// Copies at most N - 1 characters and terminates.
template <std::size_t N>
void copyText(char (&to)[N], const char* from) {
    std::size_t n = from ? strnlen(from, N - 1) : 0;
    std::memcpy(to, from ? from : "", n);
    to[n] = '\0';
}
