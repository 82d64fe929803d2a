/*
 * Keeps a bounded list of records, one per address, and rations what each address may leave in the
 * log. A caller gets the shared record from its address, then spends that record's allowances
 * through the trace functions. What they refuse is counted until note_untraced logs the totals and
 * zeroes them.
 */
#include "net/peers.h"

#include "gamestate/lockstep.h"
#include "base/routines.h"

#include <algorithm>
#include <vector>

namespace {

std::vector<std::shared_ptr<PeerRecord>> records;

} // namespace

std::shared_ptr<PeerRecord> peer_record(const std::string& address, uint32_t now)
{
    for (const auto& r : records)
        if (r->address == address) {
            r->last_seen = now;
            return r;
        }
    if (static_cast<int>(records.size()) >= PEER_RECORD_LIMIT) {
        // Ages are unsigned differences from now, so they stay right when the millisecond counter
        // wraps. The larger age sorts first, so min_element finds the record seen longest ago.
        auto oldest = std::min_element(records.begin(), records.end(), [now](const auto& a, const auto& b) {
            return now - a->last_seen > now - b->last_seen;
        });
        records.erase(oldest);
    }
    records.push_back(std::make_shared<PeerRecord>(address));
    records.back()->last_seen = now;
    return records.back();
}

std::shared_ptr<PeerRecord> lone_peer_record() { return std::make_shared<PeerRecord>(std::string()); }

void forget_peer_records() { records.clear(); }

uint32_t trace_clock(uint32_t now)
{
    // Tick 100 at 1000 ms gives 100 * 8 + 1000 / 50 = 820.
    return static_cast<uint32_t>(Multi_ido) * TRACE_PER_TICK + now / TRACE_MS_PER_CHUNK;
}

bool trace_chunk(PeerRecord& peer, uint32_t now)
{
    if (peer.trace.take(trace_clock(now))) return true;
    ++peer.untraced_chunks;
    return false;
}

bool trace_send(PeerRecord& peer, uint32_t now)
{
    if (peer.send_trace.take(trace_clock(now))) return true;
    ++peer.untraced_sends;
    return false;
}

bool trace_refusal(PeerRecord& peer, uint32_t now) { return peer.refusal_trace.take(now); }

bool trace_connection(PeerRecord& peer, uint32_t now)
{
    if (peer.connection_trace.take(now)) return true;
    ++peer.untraced_connections;
    return false;
}

void note_untraced(PeerRecord& peer, uint32_t now)
{
    // The note allowance is tried last, so a call with nothing to report does not spend it.
    if ((peer.untraced_chunks == 0 && peer.untraced_sends == 0 && peer.untraced_connections == 0) ||
        !peer.untraced_notes.take(now))
        return;
    LogUnmuted shown;
    multi_log("Trace of %s cut: %u chunks untraced, %u sends untraced, %u connections untraced",
              peer.address.c_str(), peer.untraced_chunks, peer.untraced_sends, peer.untraced_connections);
    peer.untraced_chunks = peer.untraced_sends = peer.untraced_connections = 0;
}

void bar_joins(PeerRecord& peer, uint32_t now)
{
    peer.join_barred = true;
    peer.join_barred_since = now;
    multi_log("Joins from %s wait %u ms", peer.address.c_str(), JOIN_BAR_MS);
}

bool joins_barred(PeerRecord& peer, uint32_t now)
{
    // Dropping the flag here keeps an expired bar from looking fresh again once the counter has
    // wrapped.
    if (peer.join_barred && now - peer.join_barred_since >= JOIN_BAR_MS) peer.join_barred = false;
    return peer.join_barred;
}
