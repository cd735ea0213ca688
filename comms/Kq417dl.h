#pragma once
// kq417dl: the data link, the top module of the stream. Each write or writev becomes one frame;
// the protocol itself is DataLinkCore, which this module feeds with what the module below has
// received and lets write through the module below. Received payloads stay in blocks of the
// stream's pool and are moved into the received list by relinking. Everything runs when a user
// calls the module: read, write, writev, poll, nread and txroom run the link's pump. A frame
// goes below a few bytes at a time, as the line takes them, so that a retransmission starts at
// once; the link's waits keep it going out while they wait.

#include "comms/DataLinkCore.h"
#include "comms/StreamHead.h"

#include <cstdint>

struct CLIST;
struct FLIST;
struct FPOOL;

StreamModule* dl_module();

// Both sequence numbers back to 0; -1 when the module is not on the stream.
int dl_reset(StreamHead* stream, StreamModule* module);
// Waits until everything written has been sent and acknowledged and every reply sent: 0; -1
// when the pump fails, the line drops, the link dies or 11 seconds have gone by.
int dl_drain(StreamHead* stream, StreamModule* module);
// 0 when the module is on the stream, else -1.
int dl_attached(StreamHead* stream, StreamModule* module);

constexpr std::int32_t DL_DRAIN_SECONDS = 11;

// The link and the received frames of a pushed kq417dl record, for inspection; null when the
// record is not pushed.
DataLinkCore* dl_core(StreamModule* module);
FLIST* dl_received(StreamModule* module);
