#pragma once
// Lists (Popen, Pread, Pclose): an open takes a snapshot of the records that
// match its path and filter; each read answers with the whole records from
// the slot the offset names, up to the size cap; an empty read ends the list.
// These requests are always answered, never refused: a refusal carries no
// file id, and the client's list would stay busy for the rest of its run.

#include "service/NbMessage.h"

#include <ctime>
#include <string>
#include <vector>

namespace matchmaker {

class Service;
struct ClientSession;

class Lists {
public:
    explicit Lists(Service& service) : service_(service) {}
    void handle(ClientSession& s, const NbMessage& nb);

    // The encoded records of a path and filter as `nickname` sees them, and their slot size.
    std::vector<std::vector<std::uint8_t>> collect(const ClientSession& s, const std::string& path,
                                                   const std::string& filter, std::int32_t& slot);

private:
    void open(ClientSession& s, const NbMessage& nb);
    void read(ClientSession& s, const NbMessage& nb);
    void close(ClientSession& s, const NbMessage& nb);

    Service& service_;
};

// The day of a "dd/mm/yy" text, optionally followed by " hh:mm:ss"; false
// when it is not one. Two digits of year are 00-69 for 2000-2069 and 70-99
// for 1970-1999, as the client writes them; three or more count from 1900.
struct ServiceDay {
    int year = 0;  // since 1900
    int month = 0; // 1-12
    int day = 0;
    int seconds = 0; // into the day
};
bool parseServiceDay(const std::string& text, ServiceDay& out);

// Whether a proposal's start text passes the time part of a board filter:
// "NOW" (starts now or within the hour), "TODAY", or the days from..to.
bool startMatches(const std::string& start, const std::string& when, const std::string& from,
                  const std::string& to, std::time_t now);

} // namespace matchmaker
