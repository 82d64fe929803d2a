// LAN discovery: the info socket on UDP port 5202. A machine that offers a game (mode 0)
// announces itself and answers questions; a searching machine (mode 1) broadcasts "where"
// and lists the machines that answer; mode 2 asks one known address for its player counts.
//
// Datagrams, all zero-terminated texts compared by prefix:
//   "where"   (6)  searcher, broadcast
//   "hereiam" (8)  host: broadcast on opening, and the answer to "where" before its game runs
//   "started" (8)  host: the answer to "where" while its game runs
//   "info"    (5)  to one address
//   "inforpl" (16) the answer to "info": the text and its zero, int computer players, int
//                  human players (little-endian)
// Everything else, and anything too short, is ignored: datagrams come from anyone.
#pragma once
#include "net/allowance.h"
#include "platform/sock1.h"

#include <cstdint>
#include <memory>
#include <string>

struct LanHostEntry {
    std::string address; // dotted address of the answering machine
    uint8_t started = 0; // it answered that its game runs
};
constexpr int LAN_HOST_LIMIT = 100;
constexpr int INFO_ANSWER_SIZE = 16;

// Where the info socket listens and where its broadcasts go; tests aim them at 127.0.0.1.
struct LanEndpoints {
    int bind_port = UDP_BROADCAST_PORT;
    std::string broadcast_address = "255.255.255.255";
    int broadcast_port = UDP_BROADCAST_PORT;
};
extern LanEndpoints lan_endpoints;

constexpr int LAN_ANSWER_BURST = 4;
constexpr int LAN_ANSWER_INTERVAL_MS = 250;

class InfoSocket : public SocketListener {
public:
    explicit InfoSocket(int mode) : mode(mode) {}
    ~InfoSocket() override;
    InfoSocket(const InfoSocket&) = delete;
    InfoSocket& operator=(const InfoSocket&) = delete;

    // Makes the socket, binds and sets broadcast (failures are logged: the socket then hears
    // nothing, which is no reason to stop a game), then sends the mode's opening datagram.
    void open(const LanEndpoints& where);
    // The received datagram; the sender is the socket's last one.
    void handle_datagram(int length, const uint8_t* bytes);
    // The same with the sender given (empty when unknown).
    void handle_datagram_from(int length, const uint8_t* bytes, const std::string& sender);

    void on_data_received(int length, const uint8_t* bytes) override { handle_datagram(length, bytes); }
    void on_connection_closed() override {} // a dead socket simply hears nothing more
    void on_clear() override {}             // only this object deletes its socket

    std::unique_ptr<UdpSocket> socket;
    int mode = 0; // 0 offering, 1 searching, 2 asking for game information
    int count = 0;
    LanHostEntry found[LAN_HOST_LIMIT];
    // A datagram's sender can be forged: answers are few, so they cannot flood a third machine.
    Allowance answers{LAN_ANSWER_BURST, LAN_ANSWER_INTERVAL_MS};

private:
    void answer(const void* bytes, int length);
};

extern InfoSocket* info_socket;
// Opens the info socket on `lan_endpoints`, or only changes the mode of the open one.
void open_info_socket(int mode);
void close_info_socket(int cleanup);
// Mode 2's answer: the asking machine's IRC lobby prints it in its chat window. Without a
// taker the line goes to the log.
extern void (*lan_game_info_hook)(const char* address, int humans, int computers);
