// Socket layer as the connections see it: a byte stream to one other machine that reports
// received data and its closing to an owner. Real sockets and the in-memory pair used by
// the tests both implement it.
#pragma once
#include <cstdint>

class SocketListener {
public:
    virtual ~SocketListener() = default;
    virtual void on_data_received(int length, const uint8_t* bytes) = 0;
    virtual void on_connection_closed() = 0;
    virtual void on_clear() = 0; // the socket is being destroyed; forget it
};

class GameSocket {
public:
    virtual ~GameSocket() = default;
    // Sends the bytes or keeps what cannot go out at once; the bytes stay the caller's.
    // 0 or a platform error code; a hard error sets `send_failed`.
    virtual int SendData(int count, const void* bytes) = 0;
    virtual bool is_connected() const = 0;
    virtual void Close() = 0;

    SocketListener* listener = nullptr;
    bool send_failed = false;
};

// Set by the last SendData that failed hard, cleared by every SendData (the tick exchange
// stops sending for the rest of a pass when it is set).
extern bool socket_send_failed;
