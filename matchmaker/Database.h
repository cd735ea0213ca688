#pragma once
// Create, update, find and delete requests, table by table. Requests carry
// zeroed records with id 0, so records are matched by their keys (a name, a
// nickname, a pair of them) and never by what the client sends as an id.
// Every answer names the exact table and carries a record of it, or is an
// Rerror with the reason.

#include "service/NbMessage.h"

#include <string>

namespace matchmaker {

class Service;
struct ClientSession;

class Database {
public:
    explicit Database(Service& service) : service_(service) {}
    void handle(ClientSession& s, const NbMessage& nb);

private:
    void player(ClientSession& s, std::uint8_t op, ::player& rec);
    void registerPlayer(ClientSession& s, ::player& rec);
    void updatePlayer(ClientSession& s, ::player& rec);
    void gameplayer(ClientSession& s, std::uint8_t op, ::gameplayer& rec);
    void callback(ClientSession& s, std::uint8_t op, ::callback& rec);
    void competition(ClientSession& s, std::uint8_t op, const RecordTableRow& row, AnyRecord& rec);
    void membership(ClientSession& s, std::uint8_t op, const RecordTableRow& row, AnyRecord& rec);
    void proposal(ClientSession& s, std::uint8_t op, ::proposal& rec);
    void parameter(ClientSession& s, std::uint8_t op, ::parameter& rec);
    void offer(ClientSession& s, std::uint8_t op, ::offer& rec);
    void chat(ClientSession& s, std::uint8_t op, ::chat& rec);

    void refuse(ClientSession& s, std::uint8_t op, const std::string& reason);
    void reply(ClientSession& s, std::uint8_t op, const RecordTableRow& row, const void* record);

    Service& service_;
};

} // namespace matchmaker
