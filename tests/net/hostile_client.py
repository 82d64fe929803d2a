#!/usr/bin/env python3
"""A hostile client of a network game's host, for the two-program tests.

    hostile_client.py MODE HOST SECONDS

MODE is what it does to the host at HOST:5200 for SECONDS (then it closes everything):
  chat-flood  four connections say hello and send chat lines as fast as the host takes them,
              never reading what the host sends back
  idle        seven connections that never say hello, opened again when the host closes them
  bare        connection after connection that closes without a hello
  hello-stall one connection says hello (in a running game: asks to join), reads what the host
              sends and never accepts the settings; it fails (exit 1) when the host has not closed
              it within SECONDS
  tick-flood  a seated player (it takes a lobby slot, is ready, plays) that sends nine empty tick
              packets for each of its ticks
  tick-long   the same with one packet of 32,760 bytes of its own no-op commands a tick
  slot-request  in a running game: says hello (asks to join), asks for empires 8 and 5 (not in
              play) with slot requests, reads for 3 s and leaves
  hijack      (a fourth argument: a player's client id) polls HOST:5201, a client's listener,
              until it takes the connection at a change of host, and says that player's
              reconnect hello without the player's secret; prints "refused" when the host
              closes it within 5 s, "taken" when it does not
The seated modes play until the host closes the connection or SECONDS are over.
It prints one line "hostile MODE connections N bytes B" at the end.
"""
import socket
import struct
import sys
import time

PORT = 5200
VERSION = b"ZR2v1.2"
LOBBY_CHAT = 1


def connect(host):
    s = socket.create_connection((host, PORT), timeout=5)
    s.setblocking(False)
    return s


def hello():
    # The version text without its NUL, the lobby framing.
    return VERSION + b"\x00"


def chat(text):
    body = text + b"\x00"
    return struct.pack("<hih", LOBBY_CHAT, len(body), 0) + body


HELLO_FROM_HOST = 26  # the hello with the client id and its reconnect secret
LOBBY_SLOT = 8
LOBBY_SETTINGS, LOBBY_START, LOBBY_START_COMING, LOBBY_START_ACK, LOBBY_JOIN_READY = 2, 3, 4, 7, 33
SETTINGS_CLIENTS = 172  # the settings record's client id of each slot, 9 shorts
CHUNK_TICK_DATA, CHUNK_FULL_TICK_DATA, CHUNK_PING, CHUNK_PONG, CHUNK_DISCONNECT = 10, 21, 40, 41, 99
GAME_NOTICES = (30, 31, 32)  # wait string, wait vector, join: a body of the header's length
FIRST_TICK_SENT = 14  # a machine's first packet: the first game tick and the send-ahead
NO_OP = 9999


def lobby(tipus, who, body):
    return struct.pack("<hih", tipus, len(body), who) + body


def game_chunk(kind, value, sender, body=b""):
    return struct.pack("<hhh", kind, value, sender) + body


def tick_packets(mode, empire, tick):
    head = struct.pack("<i", tick)
    if mode == "tick-flood":
        return game_chunk(CHUNK_TICK_DATA, 4, empire, head) * 9
    body = head + struct.pack("<hhh", NO_OP, empire, 0) * 5460
    return game_chunk(CHUNK_TICK_DATA, len(body), empire, body)


def play_seated(mode, host, end):
    """Takes a lobby slot, is ready, answers the start and sends `mode`'s packets for each
    tick the host completes, as an honest client sends its own. Returns the bytes sent."""
    s = socket.create_connection((host, PORT), timeout=5)
    s.settimeout(0.2)
    out = [hello()]
    data = b""
    client_id = empire = None
    game = False
    next_tick = FIRST_TICK_SENT
    sent = 0
    while time.monotonic() < end:
        if out:
            s.settimeout(None)
            s.sendall(b"".join(out))
            sent += sum(len(o) for o in out)
            out = []
            s.settimeout(0.2)
        try:
            got = s.recv(1 << 16)
        except socket.timeout:
            continue
        except OSError:
            break
        if not got:
            break
        data += got
        while True:
            if client_id is None:
                if len(data) < HELLO_FROM_HOST:
                    break
                client_id = struct.unpack_from("<h", data, 8)[0]
                data = data[HELLO_FROM_HOST:]
            elif not game:
                if len(data) < 8:
                    break
                tipus, hossz, _ = struct.unpack_from("<hih", data)
                if tipus == CHUNK_DISCONNECT:
                    return sent
                if len(data) < 8 + hossz:
                    break
                body, data = data[8:8 + hossz], data[8 + hossz:]
                if tipus == LOBBY_SETTINGS and empire is None:
                    clients = struct.unpack_from("<9h", body, SETTINGS_CLIENTS)
                    if client_id in clients[1:]:
                        empire = clients.index(client_id, 1)
                        out.append(lobby(LOBBY_JOIN_READY, client_id, struct.pack("<i", 0)))
                elif tipus == LOBBY_START_COMING and empire is not None:
                    out.append(lobby(LOBBY_START_ACK, client_id, struct.pack("<i", empire)))
                elif tipus == LOBBY_START and empire is not None:
                    game = True
                    out.append(tick_packets(mode, empire, next_tick))
                    next_tick += 1
            else:
                if len(data) < 6:
                    break
                kind, value, _ = struct.unpack_from("<hhh", data)
                if kind == CHUNK_DISCONNECT:
                    return sent
                size = value if kind in (CHUNK_TICK_DATA, CHUNK_FULL_TICK_DATA) + GAME_NOTICES else 0
                if len(data) < 6 + size:
                    break
                body, data = data[6:6 + size], data[6 + size:]
                if kind == CHUNK_PING:
                    out.append(game_chunk(CHUNK_PONG, value, empire))
                elif kind in (CHUNK_TICK_DATA, CHUNK_FULL_TICK_DATA):
                    # The host's tick T lets a machine run T; it then sends its packet for T + 5.
                    done = struct.unpack_from("<i", body)[0]
                    while next_tick <= done + 5:
                        out.append(tick_packets(mode, empire, next_tick))
                        next_tick += 1
    s.close()
    return sent

def send_some(s, data):
    try:
        return s.send(data)
    except (BlockingIOError, InterruptedError):
        return 0
    except OSError:
        return -1


def main():
    mode, host, seconds = sys.argv[1], sys.argv[2], float(sys.argv[3])
    end = time.monotonic() + seconds
    opened = 0
    sent = 0
    socks = []

    def open_one(with_hello):
        nonlocal opened, sent
        try:
            s = connect(host)
        except OSError:
            return None
        opened += 1
        if with_hello:
            sent += max(send_some(s, hello()), 0)
        return s

    if mode == "chat-flood":
        line = chat(b"spam " * 39)
        block = line * 200
        socks = [s for s in (open_one(True) for _ in range(4)) if s]
        # What each connection has still to send of its current block: a message cut by a
        # short send goes on where it stopped.
        left = {s: block for s in socks}
        while time.monotonic() < end and socks:
            for s in list(socks):
                n = send_some(s, left[s])
                if n < 0:
                    socks.remove(s)
                    s.close()
                    continue
                sent += n
                left[s] = left[s][n:] or block
            time.sleep(0.001)
    elif mode == "idle":
        while time.monotonic() < end:
            for s in list(socks):
                try:
                    if s.recv(4096) == b"":
                        socks.remove(s)
                        s.close()
                except (BlockingIOError, InterruptedError):
                    pass
                except OSError:
                    socks.remove(s)
                    s.close()
            while len(socks) < 7 and time.monotonic() < end:
                s = open_one(False)
                if not s:
                    break
                socks.append(s)
            time.sleep(0.2)
    elif mode == "bare":
        while time.monotonic() < end:
            s = open_one(False)
            if s:
                s.close()
            time.sleep(0.2)
    elif mode in ("tick-flood", "tick-long"):
        opened = 1
        try:
            sent = play_seated(mode, host, end)
        except OSError as e:
            print("hostile %s: %s" % (mode, e), file=sys.stderr)
            return 1
    elif mode == "slot-request":
        s = socket.create_connection((host, PORT), timeout=5)
        opened = 1
        s.sendall(hello())
        got = b""
        while len(got) < HELLO_FROM_HOST:
            more = s.recv(HELLO_FROM_HOST - len(got))
            if not more:
                break
            got += more
        if len(got) == HELLO_FROM_HOST:
            client_id = struct.unpack_from("<h", got, 8)[0]
            for wanted in (8, 5):
                s.sendall(lobby(LOBBY_SLOT, client_id, struct.pack("<i", wanted)))
            sent = 8 + 2 * 12
        s.settimeout(0.2)
        leave = time.monotonic() + 3
        while time.monotonic() < leave:
            try:
                if s.recv(1 << 16) == b"":
                    break
            except socket.timeout:
                pass
            except OSError:
                break
        s.close()
    elif mode == "hijack":
        claimed = int(sys.argv[4])
        verdict = "none"
        while verdict == "none" and time.monotonic() < end:
            try:
                s = socket.create_connection((host, PORT + 1), timeout=1)
            except OSError:
                time.sleep(0.01)
                continue
            opened += 1
            s.settimeout(0.5)
            try:
                # Outside a change of host the listener closes at once; during one it says hello.
                if len(s.recv(8)) == 8:
                    s.sendall(VERSION + b"\x01" + struct.pack("<h", claimed) + bytes(16))
                    sent += 26
                    s.settimeout(5)
                    verdict = "refused" if s.recv(1 << 16) == b"" else "taken"
            except socket.timeout:
                verdict = "taken" if sent else "none"
            except OSError:
                verdict = "refused" if sent else "none"
            s.close()
        print("hostile hijack " + verdict)
    elif mode == "hello-stall":
        s = open_one(True)
        closed = False
        while s and not closed and time.monotonic() < end:
            try:
                closed = s.recv(65536) == b""
            except (BlockingIOError, InterruptedError):
                time.sleep(0.05)
            except OSError:
                closed = True
        if s:
            s.close()
        if not closed:
            print("hostile hello-stall: the host let the join wait %g s" % seconds, file=sys.stderr)
            return 1
    else:
        print("hostile: unknown mode " + mode, file=sys.stderr)
        return 2
    for s in socks:
        s.close()
    print("hostile %s connections %d bytes %d" % (mode, opened, sent))
    return 0


if __name__ == "__main__":
    sys.exit(main())
