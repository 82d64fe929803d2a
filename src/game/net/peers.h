// What the host keeps of each address its connections come from: the bounds one address
// gets, whatever it opens and closes, so that no stranger fills what all peers share (the
// connection list, the lobby chat, the log, the one join at a time).
#pragma once
#include "base/routines.h"
#include "net/allowance.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

// Connections from one address that hold no player yet (no hello, or a reconnect that has not
// named itself): more are closed at once.
constexpr int WAITING_PER_ADDRESS = 2;
// Chunks of one address traced in the log: a burst, then a few per game tick and per second.
constexpr uint32_t TRACE_BURST = 500;
constexpr uint32_t TRACE_PER_TICK = 8;
constexpr uint32_t TRACE_MS_PER_CHUNK = 50;
// Connections of one address traced in the log (accepted or refused): a burst, then one a second.
constexpr uint32_t CONNECTION_TRACE_BURST = 20;
constexpr uint32_t CONNECTION_TRACE_INTERVAL_MS = 1000;
// What is cut from one address's trace is counted in the log at most once in this time.
constexpr uint32_t UNTRACED_NOTE_INTERVAL_MS = 10000;
// A join that ended without its player while its connection stayed (the joiner never got
// ready) bars new joins from its address for a few seconds, and they are told why. Players
// behind one address share it: the bar is short, and one already waiting for the join is not
// barred (session.h).
constexpr uint32_t JOIN_BAR_MS = 5000;
// Addresses remembered; beyond them the one seen least recently is forgotten.
constexpr int PEER_RECORD_LIMIT = 64;

// Chat lines the host takes from one address: a burst, then one line per interval.
constexpr int CHAT_BURST = 8;
constexpr int CHAT_LINE_INTERVAL_MS = 500;

struct PeerRecord {
    explicit PeerRecord(std::string address) : address(std::move(address)) {}
    std::string address;
    Allowance chat{CHAT_BURST, CHAT_LINE_INTERVAL_MS};
    Allowance trace{TRACE_BURST, 1};      // chunks received, on trace_clock()
    Allowance send_trace{TRACE_BURST, 1}; // sends, on trace_clock()
    Allowance connection_trace{CONNECTION_TRACE_BURST, CONNECTION_TRACE_INTERVAL_MS};
    Allowance refusal_trace{CONNECTION_TRACE_BURST, CONNECTION_TRACE_INTERVAL_MS};
    Allowance untraced_notes{1, UNTRACED_NOTE_INTERVAL_MS};
    uint32_t untraced_chunks = 0;      // since the last note
    uint32_t untraced_sends = 0;       // since the last note
    uint32_t untraced_connections = 0; // since the last note
    bool join_barred = false;
    uint32_t join_barred_since = 0;
    uint32_t last_seen = 0;
};

// Mutes the log while it handles a connection that is to leave no trace.
struct QuietScope {
    explicit QuietScope(bool quiet)
    {
        if (quiet) mute.emplace();
    }
    std::optional<LogMuted> mute;
};

// ---- peers.cpp ----

// The record of an address, made when it is new (the oldest other record may go for it). The
// connections of an address share it; a record a connection still holds outlives its place.
std::shared_ptr<PeerRecord> peer_record(const std::string& address, uint32_t now);
// A record of its own, for a connection made without an address (a tool's or a test's).
std::shared_ptr<PeerRecord> lone_peer_record();
// Forgets every address: a new session starts with none.
void forget_peer_records();
// The clock of the trace allowance: TRACE_PER_TICK for each lockstep tick, one for each
// TRACE_MS_PER_CHUNK ms.
uint32_t trace_clock(uint32_t now);
// Whether a chunk of the address may leave its trace; one not traced is counted.
bool trace_chunk(PeerRecord& peer, uint32_t now);
// Whether a send to the address may leave its trace; one not traced is counted.
bool trace_send(PeerRecord& peer, uint32_t now);
// Whether why a connection of the address is refused or dropped shows, when the rest of the
// connection leaves no trace: as many such lines as traced connections, and no more.
bool trace_refusal(PeerRecord& peer, uint32_t now);
// Whether a connection of the address may leave its trace; one not traced is counted.
bool trace_connection(PeerRecord& peer, uint32_t now);
// Notes in the log what the address's trace lost since the last note, now and then.
void note_untraced(PeerRecord& peer, uint32_t now);
// A join from the address ended without its player: joins from there wait a while.
void bar_joins(PeerRecord& peer, uint32_t now);
// Whether joins from the address wait; false once the bar is over.
bool joins_barred(PeerRecord& peer, uint32_t now);
