// An in-memory socket pair: what one end sends, the other end receives at its next
// delivery. Serves the tests and headless tools that run several machines in one process.
#pragma once
#include "platform/sock1.h"

#include <memory>
#include <vector>

class MemorySocket : public GameSocket {
public:
    MemorySocket() = default;
    MemorySocket(const MemorySocket&) = delete;
    MemorySocket& operator=(const MemorySocket&) = delete;
    // An end that goes away closes the pair, as a socket does: the peer never keeps a
    // pointer to it.
    ~MemorySocket() override;
    int SendData(int count, const void* bytes) override;
    bool is_connected() const override { return connected_; }
    void Close() override;
    int unsent_bytes() const override { return peer_ ? static_cast<int>(peer_->inbox_.size()) : 0; }

    // Hands everything received since the last call to the listener, as one block, or
    // reports the peer's closing once. The owner calls it from its socket poll.
    void deliver();
    // Bytes sent to this end and not delivered yet.
    size_t pending() const { return inbox_.size(); }

    friend void connect_memory_sockets(MemorySocket& a, MemorySocket& b);

// A listener that keeps every byte delivered to its end: what the machine at the other end sent.
struct ByteCollector : SocketListener {
    std::vector<uint8_t> got;
    void on_data_received(int length, const uint8_t* bytes) override { got.insert(got.end(), bytes, bytes + length); }
    void on_connection_closed() override {}
    void on_clear() override {}
};

private:
    MemorySocket* peer_ = nullptr;
    bool connected_ = false;
    bool closed_by_peer_ = false;
    std::vector<uint8_t> inbox_;
};

void connect_memory_sockets(MemorySocket& a, MemorySocket& b);

// A listener that keeps every byte delivered to its end: what the machine at the other end sent.
struct ByteCollector : SocketListener {
    std::vector<uint8_t> got;
    void on_data_received(int length, const uint8_t* bytes) override { got.insert(got.end(), bytes, bytes + length); }
    void on_connection_closed() override {}
    void on_clear() override {}
};
