/*
 * Passes bytes between two linked objects in one process. SendData appends to the peer's inbox at
 * once, but the peer's listener hears nothing until deliver runs on that side; closing likewise
 * only sets a flag there.
 */
#include "platform/memory_socket.h"

int MemorySocket::SendData(int count, const void* bytes)
{
    send_failed = false;
    socket_send_failed = false;
    if (!connected_ || !peer_ || count < 0) return 0;
    const uint8_t* p = static_cast<const uint8_t*>(bytes);
    peer_->inbox_.insert(peer_->inbox_.end(), p, p + count);
    return 0;
}

void MemorySocket::Close()
{
    if (!connected_) return;
    connected_ = false;
    if (peer_) {
        peer_->closed_by_peer_ = true;
        peer_->peer_ = nullptr;
    }
    peer_ = nullptr;
}

MemorySocket::~MemorySocket()
{
    if (peer_) {
        peer_->closed_by_peer_ = true;
        peer_->peer_ = nullptr;
    }
}

void MemorySocket::deliver()
{
    if (!inbox_.empty() && listener) {
        std::vector<uint8_t> block;
        // Emptied before the callback, so bytes that arrive while the listener runs wait for the
        // next deliver.
        block.swap(inbox_);
        listener->on_data_received(static_cast<int>(block.size()), block.data());
    }
    // Comes after the data, so a listener gets the last bytes before it hears of the closing.
    if (closed_by_peer_ && connected_) {
        connected_ = false;
        closed_by_peer_ = false;
        if (listener) listener->on_connection_closed();
    }
}

void connect_memory_sockets(MemorySocket& a, MemorySocket& b)
{
    a.peer_ = &b;
    b.peer_ = &a;
    a.connected_ = b.connected_ = true;
    a.closed_by_peer_ = b.closed_by_peer_ = false;
}
