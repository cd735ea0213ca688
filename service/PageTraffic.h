#pragma once
// The page, form and file traffic that Session, Player and Room all pass
// between the screens and the service.

class Message;
class Port;

// Forwards UrequestChunk and UsubmitForm to the service through `portC`,
// hands PloadChunk to the chunk handler and turns PloadFile into AloadFile.
// False for any other kind.
bool passPageTraffic(Message* m, Port* portC);

// A name the service may give a downloaded file: letters, digits, '_', '-'
// and '.', not starting with '.'.
bool isPlainFileName(const char* name);
