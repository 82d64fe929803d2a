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
