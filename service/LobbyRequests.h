#pragma once
// What Player and Room do alike with the lobby's requests and replies.

class Message;
struct NbMessage;

// Uoffer, Uretract, Uaccept and Ureject to Poffer, Pretract, Paccept and
// Preject; false for any other kind.
bool sendOfferRequest(Message* m);
// The reply inside a P2A, or null after posting Mproto.
NbMessage* decodeP2A(Message* m);
