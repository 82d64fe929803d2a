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
  drip-25     a seated player that holds each of its packets 25 s (just under the host's
              limit of silence); it reports "kicked R" when the host sent it away
  noop-flood  a seated player whose packet of each tick holds 1,800 commands of a type no
              handler takes (10.8 KB)
  order-flood the same with 900 orders that every machine's handler drops (10.8 KB)
  slot-request  in a running game: says hello (asks to join), asks for empires 8 and 5 (not in
              play) with slot requests, reads for 3 s and leaves
  seated      a player that plays honestly and, when the host is gone, leaves: its 5201 is
              closed, as if its machine went away
  seated-mute a player that plays honestly; when the host is gone its 5201 takes the others'
              reconnects and never answers them (for 25 s)
  seated-refuse the same, answering each reconnect with a disconnect chunk for a hello
  seated-hello a player that plays honestly; when the host is gone its 5201 takes the others'
              reconnects and answers each as a new host does at first (the game hello, and the
              challenge to a machine that names itself), then says nothing (for up to 60 s,
              less once every machine has given it up); with a fourth argument FILE it writes
              what each machine said in answer to FILE.<client id>
  seated-some the same for the first machine that reconnects; every other one gets a disconnect
              chunk for a hello; after 25 s it closes everything
  forward     players behind one address: takes connections on its own 5200 and passes each on
              to HOST:5200 and back, as a router's port forwarding does
  hijack      (a fourth argument: a player's client id) polls HOST:5201, a client's listener,
              until it takes the connection at a change of host, and says that player's
              reconnect hello and an answer without the player's secret, or (a fifth argument
              FILE) what that player's machine said to seated-hello, once FILE.<id> is there;
              prints "refused" when the host closes it within 5 s, "taken" when it does not
The seated modes play until the host closes the connection or SECONDS are over.
It prints one line "hostile MODE connections N bytes B" at the end.
"""
import hashlib
import os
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
LOBBY_GAME_STATE, LOBBY_JOIN_REQUEST, LOBBY_JOIN_ACCEPTED = 30, 31, 32
SETTINGS_RUNNING = 32  # the settings record's int: the host's game runs
SETTINGS_CLIENTS = 172  # the settings record's client id of each slot, 9 shorts
SETTINGS_ADDRESSES = 208  # the settings record's address field of each slot, 9 of 50 bytes
CHUNK_TICK_DATA, CHUNK_FULL_TICK_DATA, CHUNK_PING, CHUNK_PONG, CHUNK_DISCONNECT = 10, 21, 40, 41, 99
GAME_NOTICES = (30, 31, 32)  # wait string, wait vector, join: a body of the header's length
FIRST_TICK_SENT = 14  # a machine's first packet: the first game tick and the send-ahead
NO_OP = 9999
FLOOD_CHUNKS = 1000  # chunks of a flood sent at once
DRIP_HOLD = 0.04  # how long a dripping player holds each packet
# The slow drip: each packet held 25 s, just under the host's 30 s limit of silence.
SLOW_DRIP_HOLD = 25


def drip_hold(mode):
    """How long the mode holds each packet once the host needs it; None: it sends at once."""
    return {"drip": DRIP_HOLD, "drip-25": SLOW_DRIP_HOLD}.get(mode)
RECONNECT_EVERY = 0.03


LOBBY_SETTINGS_HEAD = struct.pack("<hi", 2, 660)


def lobby(tipus, who, body):
    return struct.pack("<hih", tipus, len(body), who) + body


def game_chunk(kind, value, sender, body=b""):
    return struct.pack("<hhh", kind, value, sender) + body


# Empty-command floods: every tick's packet carries 10.8 KB of commands that do nothing:
# 1,800 of a type no handler takes (noop-flood), or 900 orders of a real type that every
# machine's handler drops (order-flood: dismiss agent slot -1).
SPY_DISMISS = 71
EMPTY_COMMAND_FLOODS = ("noop-flood", "order-flood")


def empty_command_packet(mode, empire, tick):
    if mode == "noop-flood":
        commands = struct.pack("<hhh", NO_OP, empire, 0) * 1800
    else:
        commands = struct.pack("<hhhih", SPY_DISMISS, empire, 4, -1, 0) * 900
    body = struct.pack("<i", tick) + commands
    return game_chunk(CHUNK_TICK_DATA, len(body), empire, body)


def tick_packets(mode, empire, tick):
    head = struct.pack("<i", tick)
    if mode in EMPTY_COMMAND_FLOODS:
        return empty_command_packet(mode, empire, tick)
    if mode == "tick-flood":
        return game_chunk(CHUNK_TICK_DATA, 4, empire, head) * 9
    if mode == "tick-long":
        body = head + struct.pack("<hhh", NO_OP, empire, 0) * 5460
        return game_chunk(CHUNK_TICK_DATA, len(body), empire, body)
    return game_chunk(CHUNK_TICK_DATA, 4, empire, head)


def flood_block(mode, empire, last_tick):
    if mode == "ping-flood":
        return b"".join(game_chunk(CHUNK_PING, k, empire) for k in range(FLOOD_CHUNKS))
    if mode == "pong-flood":
        return b"".join(game_chunk(CHUNK_PONG, k, empire) for k in range(FLOOD_CHUNKS))
    if mode == "repeat-flood" and last_tick >= FIRST_TICK_SENT:
        return game_chunk(CHUNK_TICK_DATA, 4, empire, struct.pack("<i", last_tick)) * FLOOD_CHUNKS
    return b""


class Seated:
    """A player at the host: takes a lobby slot and is ready, or joins the running game, and
    sends `mode`'s packets for each tick the host completes, as an honest client sends its
    own."""

    def __init__(self, mode, host, end):
        self.mode, self.host, self.end = mode, host, end
        self.sent = 0
        self.client_id = self.empire = None
        self.clients = ()
        self.addresses = b""  # the address fields of the last settings record
        self.lost_host = False  # the host closed the connection without a disconnect
        self.kicked = None  # the reason of the host's disconnect chunk in the game

    def run(self):
        s = socket.create_connection((self.host, PORT), timeout=5)
        s.settimeout(0.005 if drip_hold(self.mode) else 0.05)
        out = [hello()]
        data = b""
        game = False
        next_tick = FIRST_TICK_SENT
        done = -1  # the last tick the host sent complete
        due = None  # drip: when the held packet goes out
        while time.monotonic() < self.end:
            if game and next_tick is not None:
                out.append(flood_block(self.mode, self.empire, next_tick - 1))
                if drip_hold(self.mode) and next_tick is not None and next_tick <= done + 1:
                    if due is None:
                        due = time.monotonic() + drip_hold(self.mode)
                    elif time.monotonic() >= due:
                        out.append(tick_packets(self.mode, self.empire, next_tick))
                        next_tick += 1
                        due = None
            block = b"".join(out)
            out = []
            if block:
                s.settimeout(None)
                try:
                    s.sendall(block)
                except OSError:
                    break
                self.sent += len(block)
                s.settimeout(0.005 if drip_hold(self.mode) else 0.05)
            try:
                got = s.recv(1 << 16)
            except socket.timeout:
                continue
            except OSError:
                self.lost_host = game
                break
            if not got:
                self.lost_host = game
                break
            data += got
            pos = 0
            while True:
                if self.client_id is None:
                    if len(data) - pos < HELLO_FROM_HOST:
                        break
                    self.client_id = struct.unpack_from("<h", data, pos + 8)[0]
                    pos += HELLO_FROM_HOST
                elif not game:
                    if len(data) - pos < 8:
                        break
                    tipus, hossz, _ = struct.unpack_from("<hih", data, pos)
                    if tipus == CHUNK_DISCONNECT:
                        s.close()
                        return
                    if len(data) - pos < 8 + hossz:
                        break
                    body = data[pos + 8:pos + 8 + hossz]
                    pos += 8 + hossz
                    if tipus == LOBBY_SETTINGS:
                        self.addresses = body[SETTINGS_ADDRESSES:SETTINGS_ADDRESSES + 9 * 50]
                    if tipus == LOBBY_SETTINGS and self.empire is None:
                        self.clients = struct.unpack_from("<9h", body, SETTINGS_CLIENTS)
                        if self.client_id in self.clients[1:]:
                            self.empire = self.clients.index(self.client_id, 1)
                            running = struct.unpack_from("<i", body, SETTINGS_RUNNING)[0]
                            ready = LOBBY_JOIN_ACCEPTED if running else LOBBY_JOIN_READY
                            out.append(lobby(ready, self.client_id, struct.pack("<i", 0)))
                    elif tipus == LOBBY_SETTINGS:
                        self.clients = struct.unpack_from("<9h", body, SETTINGS_CLIENTS)
                    elif tipus == LOBBY_START_COMING and self.empire is not None:
                        out.append(lobby(LOBBY_START_ACK, self.client_id, struct.pack("<i", self.empire)))
                    elif tipus == LOBBY_START and self.empire is not None:
                        game = True
                        out.append(tick_packets(self.mode, self.empire, next_tick))
                        next_tick += 1
                    elif tipus == LOBBY_GAME_STATE and self.empire is not None:
                        # Joined: game framing from here; the first tick the host sends says
                        # which packets are owed.
                        out.append(lobby(LOBBY_JOIN_REQUEST, self.client_id, struct.pack("<i", 0)))
                        game = True
                        next_tick = None
                else:
                    if len(data) - pos < 6:
                        break
                    kind, value, _ = struct.unpack_from("<hhh", data, pos)
                    if kind == CHUNK_DISCONNECT:
                        self.kicked = value
                        s.close()
                        return
                    size = value if kind in (CHUNK_TICK_DATA, CHUNK_FULL_TICK_DATA) + GAME_NOTICES else 0
                    if len(data) - pos < 6 + size:
                        break
                    body = data[pos + 6:pos + 6 + size]
                    pos += 6 + size
                    if kind == CHUNK_PING:
                        out.append(game_chunk(CHUNK_PONG, value, self.empire))
                    elif kind in (CHUNK_TICK_DATA, CHUNK_FULL_TICK_DATA):
                        # The host's tick T lets a machine run T; it then sends its packet for
                        # T + 5. A joiner owes its packets from the fourth tick it is sent on.
                        done = struct.unpack_from("<i", body)[0]
                        if next_tick is None:
                            next_tick = done + 4
                        while not drip_hold(self.mode) and next_tick <= done + 5:
                            out.append(tick_packets(self.mode, self.empire, next_tick))
                            next_tick += 1
            data = data[pos:]
        s.close()


def claim_reconnects(new_host, ids, end):
    """Reconnect hellos with each of `ids` in turn to the new host's 5201, a connection each,
    one every 30 ms, until the new host's wait is over (its 5201 stays closed for 2 s).
    Returns (connections, hellos said, refused)."""
    opened = said = refused = 0
    k = 0
    last_open = time.monotonic()
    while time.monotonic() < end and ids:
        time.sleep(RECONNECT_EVERY)
        try:
            s = socket.create_connection((new_host, PORT + 1), timeout=1)
        except OSError:
            if said and time.monotonic() - last_open > 2:
                break
            continue
        opened += 1
        last_open = time.monotonic()
        s.settimeout(0.5)
        try:
            # The new host says its hello first; outside a change of host it closes at once.
            if len(s.recv(8)) == 8:
                s.sendall(VERSION + b"\x01" + struct.pack("<h", ids[k % len(ids)]) + bytes(16))
                said += 1
                k += 1
                s.settimeout(0.2)
                if s.recv(1 << 16) == b"":
                    refused += 1
        except OSError:
            pass
        s.close()
    return opened, said, refused


HOLD_AFTER_HOST = 25  # seconds a would-be new host that never hosts takes the reconnects


def refuse_reconnect(s):
    """A disconnect chunk for a hello, and the connection closed."""
    try:
        s.sendall(struct.pack("<hhi", CHUNK_DISCONNECT, 9, 0))
    except OSError:
        pass
    s.close()


def refuse_new_host(mode, listener, end):
    """The seat of the next host that never hosts: takes the reconnects on its 5201 and holds
    them silent, or answers each with a disconnect chunk. Returns the connections taken."""
    listener.settimeout(0.05)
    held = []
    taken = 0
    while time.monotonic() < end:
        try:
            s, _ = listener.accept()
        except socket.timeout:
            for c in held:
                try:
                    c.recv(1 << 16)
                except OSError:  # nothing to read yet, or gone
                    pass
            continue
        taken += 1
        if mode == "seated-refuse":
            refuse_reconnect(s)
        else:
            s.setblocking(False)
            held.append(s)
    for c in held:
        c.close()
    return taken


CHUNK_RECONNECT_CHALLENGE, CHUNK_RECONNECT_ANSWER = 50, 51
RECONNECT_HELLO = 10  # a reconnecting machine's hello: the version, the game framing, its id
OLD_RECONNECT_HELLO = 26  # the same with the player's secret after it, as machines once said it
RECONNECT_ANSWER = 6 + 64  # the answer chunk to a new host's challenge
HOLD_SILENT = 60  # seconds the seat of the next host that says nothing holds the reconnects
GIVEN_UP_QUIET = 10  # ... less once every one was given up and none came for this long


class HeldReconnect:
    """A reconnect the seat of the next host took: what the machine said, and whether it gave
    the seat up (closed the connection)."""

    def __init__(self, s):
        self.s, self.got, self.at = s, b"", time.monotonic()
        self.challenged = self.collected = self.closed = False

    def read(self):
        try:
            while True:
                more = self.s.recv(1 << 16)
                if not more:
                    self.closed = True
                    return
                self.got += more
        except (BlockingIOError, InterruptedError, socket.timeout):
            pass
        except OSError:
            self.closed = True

    def handshake(self):
        """What a machine that names itself says in answer: its hello and the answer to the
        challenge, or the hello with the player's secret as machines once said it; None while
        it is not all there."""
        if self.challenged and len(self.got) >= RECONNECT_HELLO + RECONNECT_ANSWER:
            return self.got[:RECONNECT_HELLO + RECONNECT_ANSWER]
        if not self.challenged and len(self.got) >= OLD_RECONNECT_HELLO:
            return self.got[:OLD_RECONNECT_HELLO]
        return None


def secrets_in(seat, said):
    """How many player secrets `said` shows: 16 bytes whose SHA-256 starts with the check that
    the lobby's address field of the player it names holds after the address, as machines once
    kept it."""
    client_id = struct.unpack_from("<h", said, 8)[0]
    if client_id not in seat.clients[1:] or len(seat.addresses) < 9 * 50:
        return 0
    empire = seat.clients.index(client_id, 1)
    check = seat.addresses[50 * empire + 16:50 * empire + 32]
    return int(any(hashlib.sha256(said[at:at + 16]).digest()[:16] == check for at in range(10, len(said) - 15)))


def say_hello_and_nothing(mode, seat, listener, end, collect):
    """The seat of the next host that never hosts: takes the reconnects on its 5201 and answers
    them as a new host does at first, then says nothing; seated-some so answers only the first
    and sends every other a disconnect chunk for a hello. Returns (connections taken, given up
    by their machines, answers collected, player secrets found in them)."""
    listener.settimeout(0.02)
    held = []
    taken = given_up = collected = secrets = 0
    last_give_up = None
    while time.monotonic() < end:
        if mode == "seated-hello" and held and all(h.closed for h in held) and \
                time.monotonic() - last_give_up > GIVEN_UP_QUIET:
            break
        try:
            s, _ = listener.accept()
        except socket.timeout:
            s = None
        if s:
            taken += 1
            if mode == "seated-some" and held:
                refuse_reconnect(s)
            else:
                s.setblocking(False)
                try:
                    s.sendall(VERSION + b"\x01")
                except OSError:
                    pass
                held.append(HeldReconnect(s))
        for h in held:
            if h.closed:
                continue
            h.read()
            said = h.handshake()
            if said and not h.collected:
                h.collected = True
                collected += 1
                secrets += secrets_in(seat, said)
                if collect:
                    name = "%s.%d" % (collect, struct.unpack_from("<h", said, 8)[0])
                    with open(name + ".tmp", "wb") as f:
                        f.write(said)
                    os.rename(name + ".tmp", name)
            if h.closed:
                given_up += 1
                last_give_up = time.monotonic()
                continue
            # A machine that says only its hello waits for the new host's challenge.
            if not h.challenged and len(h.got) == RECONNECT_HELLO and time.monotonic() - h.at > 0.5:
                h.challenged = True
                try:
                    h.s.sendall(game_chunk(CHUNK_RECONNECT_CHALLENGE, 32, 2, os.urandom(32)))
                except OSError:
                    pass
    for h in held:
        h.s.close()
    return taken, given_up, collected, secrets


def play_seated(mode, host, end, new_host=None, collect=None):
    """Plays as `Seated`; with `new_host`, floods it with reconnect claims once the host is
    gone; as the next host that never hosts, takes the others' reconnects. Returns (bytes
    sent, extra words for the report line)."""
    listener = None
    if mode in ("seated-mute", "seated-refuse", "seated-hello", "seated-some"):
        listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        listener.bind(("0.0.0.0", PORT + 1))
        listener.listen(16)
    seat = Seated(mode, host, end)
    seat.run()
    extra = ""
    if listener and mode in ("seated-hello", "seated-some"):
        hold = HOLD_SILENT if mode == "seated-hello" else HOLD_AFTER_HOST
        taken = given_up = collected = secrets = 0
        if seat.lost_host:
            taken, given_up, collected, secrets = say_hello_and_nothing(
                mode, seat, listener, min(end, time.monotonic() + hold), collect)
        listener.close()
        extra = " reconnects_taken %d given_up %d collected %d secrets %d" % (taken, given_up, collected, secrets)
    elif listener:
        taken = refuse_new_host(mode, listener, min(end, time.monotonic() + HOLD_AFTER_HOST)) if seat.lost_host else 0
        listener.close()
        extra = " reconnects_taken %d" % taken
    if new_host and seat.lost_host:
        others = [c for c in seat.clients[1:] if c >= 1 and c != seat.client_id]
        opened, said, refused = claim_reconnects(new_host, others, end)
        extra = " claims %d refused %d reconnect_connections %d" % (said, refused, opened)
    if seat.kicked is not None:
        extra += " kicked %d" % seat.kicked
    return seat.sent, extra

def forward(host, end):
    """Players behind one address: takes connections on this machine's 5200 and passes each on
    to HOST:5200 and back, as a router's port forwarding does, until `end` or a little after
    the last connection it took has ended. Returns (connections, bytes passed on)."""
    import selectors
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("0.0.0.0", PORT))
    listener.listen(16)
    listener.setblocking(False)
    picker = selectors.DefaultSelector()
    picker.register(listener, selectors.EVENT_READ, None)
    other = {}
    taken = passed = 0
    all_ended_at = None  # once every connection it took has ended, it stops a little later
    while time.monotonic() < end:
        if taken and not other:
            all_ended_at = all_ended_at or time.monotonic()
            if time.monotonic() - all_ended_at > 2:
                break
        else:
            all_ended_at = None
        for key, _ in picker.select(0.2):
            if key.fileobj is listener:
                try:
                    near, _ = listener.accept()
                    far = socket.create_connection((host, PORT), timeout=5)
                except OSError:
                    continue
                taken += 1
                for a, b in ((near, far), (far, near)):
                    a.setblocking(True)
                    other[a] = b
                    picker.register(a, selectors.EVENT_READ, None)
                continue
            s_from = key.fileobj
            try:
                data = s_from.recv(1 << 16)
            except OSError:
                data = b""
            to = other.get(s_from)
            if data and to:
                try:
                    to.sendall(data)
                    passed += len(data)
                    continue
                except OSError:
                    pass
            # One side ended: the other ends too.
            for c in (s_from, to):
                if c in other:
                    picker.unregister(c)
                    other.pop(c, None)
                    c.close()
    listener.close()
    for c in list(other):
        c.close()
    return taken, passed


def hijack(host, claimed, collected, end):
    """Claims player `claimed`'s id at the new host HOST:5201 first: its reconnect hello and an
    answer of nobody's, or what that player's machine said to the seat of the next host
    (`collected`.<id>, waited for). Returns (verdict, connections, bytes sent)."""
    verdict, opened, sent = "none", 0, 0
    while verdict == "none" and time.monotonic() < end:
        claim = VERSION + b"\x01" + struct.pack("<h", claimed) + game_chunk(CHUNK_RECONNECT_ANSWER, 64, 0, bytes(64))
        if collected:
            try:
                with open("%s.%d" % (collected, claimed), "rb") as f:
                    claim = f.read()
            except OSError:
                time.sleep(0.01)
                continue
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
                s.sendall(claim)
                sent += len(claim)
                # A refused claim is closed at once; one taken stays open.
                until = time.monotonic() + 5
                verdict = "taken"
                while time.monotonic() < until:
                    s.settimeout(max(until - time.monotonic(), 0.01))
                    if not s.recv(1 << 16):
                        verdict = "refused"
                        break
        except socket.timeout:
            verdict = "taken" if sent else "none"
        except OSError:
            verdict = "refused" if sent else "none"
        s.close()
    return verdict, opened, sent


UNUSABLE_GAMES = [("224.0.0.1", "mc1"), ("239.255.255.250", "mc2"), ("192.168.1.255", "bcast"),
                  ("0.0.0.1", "zero"), ("127.0.0.1", "loop"), ("169.254.3.4", "lnk"), ("100.64.5.6", "cgn")]


def serve_irc(bind, port, end):
    """An IRC server for one client, with the games of the module's doc line. Returns the
    lines the client sent."""
    server = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    server.bind((bind, port))
    server.listen(1)
    server.settimeout(max(end - time.monotonic(), 0.1))
    try:
        c, _ = server.accept()
    except OSError:
        return 0
    server.close()
    c.settimeout(0.2)
    nick = "Player"
    got = b""
    lines = 0

    def say(text):
        c.sendall(text + b"\r\n")

    while time.monotonic() < end:
        try:
            more = c.recv(4096)
        except socket.timeout:
            continue
        except OSError:
            break
        if not more:
            break
        got += more
        while b"\n" in got:
            line, got = got.split(b"\n", 1)
            line = line.rstrip(b"\r")
            lines += 1
            words = line.split(b" ")
            command = words[0].upper()
            if command == b"NICK" and len(words) > 1:
                nick = words[1].decode("latin-1")
                say(b":srv 001 " + nick.encode() + b" :Welcome")
            elif command == b"WHO" and len(words) > 1 and words[1] == b"#zr2srvchan":
                me = nick.encode()
                for host, who in UNUSABLE_GAMES + [("10.1.2.3", "good")]:
                    say(b":srv 352 " + me + b" #zr2srvchan u " + host.encode() + b" srv " + who.encode() +
                        b" H :0 real")
                say(b":srv 352 " + me + b" #zr2srvchan u 1.2.3.4\x00junk srv nul H :0 real")
                say(b":srv 315 " + me + b" #zr2srvchan :End of WHO list")
                announce = b" PRIVMSG #zr2dumpchan :\x01ACTION Startgame\x01"
                say(b":mc3!u@224.0.0.2" + announce)
                say(b":nul2!u@10.1.2.5" + announce + b"\x00junk")
                say(b":ok2!u@10.1.2.4" + announce)
            elif command == b"QUIT":
                break
    c.close()
    return lines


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
    extra = ""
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
    elif mode in ("idle", "idle-many"):
        count = 16 if mode == "idle-many" else 7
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
            while len(socks) < count and time.monotonic() < end:
                s = open_one(False)
                if not s:
                    break
                socks.append(s)
            time.sleep(0.2 if mode == "idle" else 0.01)
    elif mode == "bare":
        while time.monotonic() < end:
            s = open_one(False)
            if s:
                s.close()
            time.sleep(0.2)
    elif mode in ("tick-flood", "tick-long", "ping-flood", "pong-flood", "repeat-flood", "drip", "drip-25",
                  "reconnect-flood", "seated", "seated-mute", "seated-refuse", "seated-hello",
                  "seated-some") + EMPTY_COMMAND_FLOODS:
        opened = 1
        fourth = sys.argv[4] if len(sys.argv) > 4 else None
        try:
            sent, extra = play_seated(mode, host, end, fourth if mode == "reconnect-flood" else None,
                                      fourth if mode in ("seated-hello", "seated-some") else None)
        except OSError as e:
            print("hostile %s: %s" % (mode, e), file=sys.stderr)
            return 1
    elif mode == "refused":
        wanted = int(sys.argv[4])
        bad = [b"ZR2v9.9\x00", VERSION + b"\x01", b"\xde\xad\xbe\xef junk"]
        closed = 0
        while opened < wanted and time.monotonic() < end:
            s = open_one(False)
            if not s:
                time.sleep(0.2)
                continue
            s.setblocking(True)
            s.settimeout(3)
            try:
                s.sendall(bad[opened % len(bad)])
                sent += 8
                got = b""
                while True:
                    more = s.recv(1 << 16)
                    if not more:
                        closed += 1
                        break
                    got += more
            except OSError:
                pass
            s.close()
            time.sleep(0.2)
        extra = " closed %d" % closed
    elif mode == "join-loop":
        s = None
        while time.monotonic() < end:
            if s is None:
                s = open_one(True)
                if s is None:
                    time.sleep(0.05)
                    continue
            try:
                if s.recv(1 << 16) == b"":
                    s.close()
                    s = None
            except (BlockingIOError, InterruptedError):
                time.sleep(0.01)
            except OSError:
                s.close()
                s = None
        if s:
            s.close()
    elif mode == "chat-reconnect":
        listener = socket.create_connection((host, PORT), timeout=5)
        listener.sendall(hello())
        listener.setblocking(False)
        got = b""
        own_id = None
        relayed = 0
        line = chat(b"spam " * 8)

        def count_relayed():
            nonlocal got, own_id, relayed
            try:
                while True:
                    more = listener.recv(1 << 16)
                    if not more:
                        break
                    got += more
            except (BlockingIOError, InterruptedError):
                pass
            pos = 0
            if own_id is None:
                if len(got) < HELLO_FROM_HOST:
                    return
                own_id = struct.unpack_from("<h", got, 8)[0]
                pos = HELLO_FROM_HOST
            while len(got) - pos >= 8:
                tipus, hossz, who = struct.unpack_from("<hih", got, pos)
                if tipus == CHUNK_DISCONNECT or hossz < 0 or len(got) - pos < 8 + hossz:
                    break
                if tipus == LOBBY_CHAT and who != own_id:
                    relayed += 1
                pos += 8 + hossz
            got = got[pos:]

        while time.monotonic() < end:
            try:
                c = socket.create_connection((host, PORT), timeout=5)
            except OSError:
                time.sleep(0.05)
                continue
            opened += 1
            try:
                c.sendall(hello() + line * 12)
                sent += 8 + len(line) * 12
                # Hang up once the host has taken the hello and the lines after it: when the
                # settings of the slot it gave come.
                c.settimeout(1)
                seen = b""
                while LOBBY_SETTINGS_HEAD not in seen:
                    more = c.recv(1 << 16)
                    if not more:
                        break
                    seen += more
            except OSError:
                pass
            c.close()
            count_relayed()
        count_relayed()
        listener.close()
        extra = " relayed %d" % relayed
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
        verdict, opened, sent = hijack(host, int(sys.argv[4]), sys.argv[5] if len(sys.argv) > 5 else None, end)
        print("hostile hijack " + verdict)
    elif mode == "forward":
        opened, sent = forward(host, end)
    elif mode == "irc-server":
        opened = 1
        extra = " lines %d" % serve_irc(host, int(sys.argv[4]), end)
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
    print("hostile %s connections %d bytes %d%s" % (mode, opened, sent, extra))
    return 0


if __name__ == "__main__":
    sys.exit(main())
