#pragma once
// A process's message table: one row per message kind it handles, naming the
// member function that handles it, so the table reads like the screen's
// description. `on<&Screen::show>()` takes the kind from the handler's
// parameter type (void show(Mshow&)).

#include "framework/Message.h"

#include <cstdint>

// What follows a row's handler: nothing, or the screen's standard handling
// (the panel base for pointer and keys, the owner for the rest).
enum class Then : std::uint8_t { Done, Standard };

template <class P>
struct MessageRow {
    std::int16_t kind;
    void (*run)(P*, Message*);
    Then then;
};

namespace message_table_detail {
template <class F>
struct Member;
template <class P, class M>
struct Member<void (P::*)(M&)> {
    using Process = P;
    using Msg = M;
};
} // namespace message_table_detail

template <auto Handler, Then then = Then::Done>
constexpr auto on() {
    using Traits = message_table_detail::Member<decltype(Handler)>;
    using P = typename Traits::Process;
    using M = typename Traits::Msg;
    return MessageRow<P>{M::Kind, [](P* p, Message* m) { (p->*Handler)(*static_cast<M*>(m)); },
                         then};
}

// Runs the row of the message's kind. Returns 1 when a row took the message
// for good, 0 when none did or its row asks for the standard handling.
template <class P, std::size_t N>
int runMessageTable(P* p, const MessageRow<P> (&table)[N], Message* m) {
    for (const MessageRow<P>& row : table) {
        if (row.kind != m->kind()) continue;
        row.run(p, m);
        return row.then == Then::Done ? 1 : 0;
    }
    return 0;
}
