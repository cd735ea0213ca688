#pragma once
// What Player and Room do alike with the lobby's requests and replies.

class Message;
struct NbMessage;

// Uoffer, Uretract, Uaccept and Ureject to Poffer, Pretract, Paccept and
// Preject; false for any other kind.
bool sendOfferRequest(Message* m);
// The reply inside a P2A that is left to the process's own table; null when
// it did not decode (Mproto posted) or was taken here: database, file and
// lobby-notice replies, and Rerror as Merror.
NbMessage* lobbyReply(Message* m);
