#!/usr/bin/env python3
"""A long network game against a hostile client, by hand (root: it makes network namespaces).

    scripts/net_long_game.py [--ticks 100000] [--tick-ms 10] [--seconds 60] [--keep DIR]
                             [--hostile-next-host [seated-mute|seated-hello|seated-some]]
                             [--mode noop-flood|order-flood|drip-25|forward]

Eight simrun machines (10.79.0.1 .. 10.79.0.8, each in a network namespace of its own, bridged)
play one game; a ninth namespace (10.79.0.9) runs tests/net/hostile_client.py through every mode
it has, one after the other:
  lobby           idle-many and chat-reconnect while the last of the seven players joins
  tick 3%         refused: hellos the host refuses
  tick 6%         idle-many
  tick 10%        machine 8 leaves (its empire goes to the computer)
  tick 11%        join-loop: joins that never get ready
  tick 20%        drip: joins, seated, and drips its packets (the host drops it)
  tick 25%        ping-flood, then pong-flood, then repeat-flood, each seated for a minute
  tick 45%        reconnect-flood: seated; the host leaves at 55% (machine 1 by its
                  --exit-at-tick; should its empire have been defeated before, the machine that
                  hosts since is stopped then), and the hostile client says reconnect hellos with
                  the others' ids to the new host, the lowest machine still playing
  tick 62%        machine 8 joins again, at the new host
  tick 70%        refused, idle-many and join-loop at the new host
With --hostile-next-host the hostile client takes empire 2 in the lobby, before the players (seven
machines then, machine 7 the one that leaves and joins again), plays as a seated player, and when
the host leaves it never hosts: its 5201 takes the others' reconnects and, in the mode named
(seated-mute without one), never answers them (seated-mute), answers each with the new host's
hello and challenge and then says nothing (seated-hello), or does so for the first machine only
and sends every other a disconnect (seated-some). The honest machines give it up and go on under
machine 2 (empire 3).
With --mode MODE the hostile client also does MODE:
  noop-flood, order-flood, drip-25
                  at tick 35% it joins, seated, and sends 10.8 KB of commands that do nothing
                  with each of its packets (or holds each packet 25 s), for a while
  forward         players behind one address: the machine that leaves and joins again does both
                  through a forwarder at the hostile client's machine (10.79.0.9), and while it
                  joins again the hostile client asks to join again and again from there
Each mode goes to the machine that hosts at the time. Every machine lets players join and runs at
the pace of --tick-ms a tick. The players do nothing, and the computer's empires may defeat one:
its machine leaves the game then, as a player's does. At the end it compares the day hashes of
every machine, day by day, with those of all the others and prints the figures: days compared
and differing, each machine's end, peak memory and logs. Exit 0 when no day differs and every
honest machine got to its end: the last tick, its planned leave, or its empire's defeat.
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUILD = os.path.join(ROOT, "build")
SIMRUN = os.path.join(BUILD, "tools", "simrun")
SAMPLE = os.path.join(BUILD, "sample")
HOSTILE = os.path.join(ROOT, "tests", "net", "hostile_client.py")
NET = "10.79.0."
TAG = "ot2long%d" % os.getpid()
MACHINES = 8
HOSTILE_MACHINE = 9
TICKS_PER_DAY = 3.125


def ns(k):
    return "%sm%d" % (TAG, k)


def ip(*args, check=True):
    return subprocess.run(["ip"] + list(args), check=check, capture_output=True)


def make_subnet(count):
    ip("netns", "add", TAG + "b")
    ip("-n", TAG + "b", "link", "add", "br0", "type", "bridge")
    ip("-n", TAG + "b", "link", "set", "br0", "up")
    for k in range(1, count + 1):
        ip("netns", "add", ns(k))
        ip("-n", TAG + "b", "link", "add", "v%d" % k, "type", "veth", "peer", "name", "eth0", "netns", ns(k))
        ip("-n", TAG + "b", "link", "set", "v%d" % k, "master", "br0")
        ip("-n", TAG + "b", "link", "set", "v%d" % k, "up")
        ip("-n", ns(k), "addr", "add", NET + "%d/24" % k, "dev", "eth0")
        ip("-n", ns(k), "link", "set", "eth0", "up")
        ip("-n", ns(k), "link", "set", "lo", "up")
        ip("-n", ns(k), "route", "add", "default", "dev", "eth0")


def remove_subnet(count):
    for k in range(1, count + 1):
        ip("netns", "del", ns(k), check=False)
    ip("netns", "del", TAG + "b", check=False)


class Machine:
    """One simrun run of machine k: its folder, day file, output and peak memory."""

    def __init__(self, work, k, run):
        self.k, self.run = k, run
        self.folder = os.path.join(work, "m%d" % k)
        self.days = os.path.join(work, "m%d.%d.days" % (k, run))
        self.out = os.path.join(work, "m%d.%d.out" % (k, run))
        if not os.path.isdir(self.folder):
            shutil.copytree(SAMPLE, self.folder)
            config = os.path.join(self.folder, "init", "config")
            with open(config) as f:
                text = f.read()
            # Logs on: what the hostile client costs them is measured there, and the players'
            # joins are seen in them.
            text = text.replace("nolog=1", "nolog=0")
            with open(config, "w") as f:
                f.write(text)
        self.proc = None
        self.peak_kb = 0
        self.stopped = False  # stopped by the script: the host's leave

    def start(self, args):
        self.output = open(self.out, "w")
        argv = ["ip", "netns", "exec", ns(self.k), SIMRUN] + args + ["--data", self.folder, "--day-hashes", self.days]
        self.proc = subprocess.Popen(argv, stdout=self.output, stderr=subprocess.STDOUT)

    def watch_memory(self):
        if not self.proc or self.proc.poll() is not None:
            return
        try:
            # ip netns exec runs simrun in its own process.
            for pid in [self.proc.pid] + children(self.proc.pid):
                with open("/proc/%d/status" % pid) as f:
                    for line in f:
                        if line.startswith("VmHWM:"):
                            self.peak_kb = max(self.peak_kb, int(line.split()[1]))
        except OSError:
            pass

    def day_lines(self):
        try:
            with open(self.days) as f:
                return f.read().splitlines()
        except OSError:
            return []

    def report(self):
        with open(self.out) as f:
            return f.read()

    def defeated(self):
        # A machine leaves the game on its own only when its empire is defeated. simrun says
        # so (its log may have reached its bound by then).
        if re.search(r"^simrun: empire \d+ was defeated$", self.report(), re.M):
            return True
        try:
            with open(os.path.join(self.folder, "multilog.!"), errors="replace") as f:
                return "Leaving the game: " in f.read()
        except OSError:
            return False

    def stop(self):
        """Ends the machine at once, without a goodbye: a host that is gone."""
        # ip netns exec becomes simrun itself, or runs it as its child.
        for pid in children(self.proc.pid) + [self.proc.pid]:
            try:
                os.kill(pid, 9)
            except OSError:
                pass
        self.stopped = True
        self.proc.wait()


def children(pid):
    try:
        with open("/proc/%d/task/%d/children" % (pid, pid)) as f:
            return [int(p) for p in f.read().split()]
    except OSError:
        return []


def log_bytes(folder):
    return sum(os.path.getsize(os.path.join(folder, n)) for n in os.listdir(folder) if n.endswith(".!"))


EXTRA_MODES = ("noop-flood", "order-flood", "drip-25", "forward")


def forwarding(hostile, to, seconds):
    """A forwarder at the hostile client's machine that passes connections to its 5200 on to
    `to`: what comes through it comes from the hostile client's address. Returns its run."""
    return hostile(["forward", to, str(seconds)], False)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--ticks", type=int, default=100000)
    parser.add_argument("--tick-ms", type=int, default=10)
    parser.add_argument("--keep", help="keep the machines' folders here")
    parser.add_argument("--seconds", type=int, default=60, help="how long each hostile mode keeps at it")
    parser.add_argument("--hostile-next-host", nargs="?", const="seated-mute",
                        choices=("seated-mute", "seated-hello", "seated-some"),
                        help="the hostile client in empire 2, the next host's seat, that never hosts")
    parser.add_argument("--mode", choices=EXTRA_MODES, help="one more thing the hostile client does (see above)")
    options = parser.parse_args()
    a_while = str(options.seconds)
    a_little = str(max(options.seconds // 3, 10))
    ticks = options.ticks
    # The machine that leaves at 10 % and joins again at 62 %: the last honest one.
    last = MACHINES - 1 if options.hostile_next_host else MACHINES
    if os.geteuid() != 0:
        print("net_long_game: needs root for ip netns", file=sys.stderr)
        return 2
    work = options.keep or tempfile.mkdtemp(prefix="ot2long.")
    os.makedirs(work, exist_ok=True)
    make_subnet(HOSTILE_MACHINE)
    hostile_runs = []
    lock = threading.Lock()
    machines = {}
    started = time.monotonic()
    try:
        pace = ["--unlock-join", "--tick-ms", str(options.tick_ms)]

        def hostile(args, wait=True):
            argv = ["ip", "netns", "exec", ns(HOSTILE_MACHINE), sys.executable, HOSTILE] + args
            p = subprocess.Popen(argv, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
            entry = {"args": args, "proc": p, "output": None, "at": game_day()}
            with lock:
                hostile_runs.append(entry)

            def finish():
                entry["output"] = p.communicate()[0].strip()
            if wait:
                finish()
            else:
                entry["thread"] = threading.Thread(target=finish)
                entry["thread"].start()
            return entry

        def game_day():
            return max([len(m.day_lines()) for m in machines.values()] + [0])

        def wait_tick(tick):
            while game_day() * TICKS_PER_DAY < tick and any(m.proc.poll() is None for m in machines.values()):
                watch()
                time.sleep(0.5)

        def playing():
            # The machines in the game, lowest first: the lowest human empire hosts.
            return sorted(k for (k, run), m in machines.items() if m.proc and m.proc.poll() is None)

        def host_at():
            return NET + str(playing()[0]) if playing() else NET + "1"

        def watch():
            for m in machines.values():
                m.watch_memory()

        def log_has(m, text):
            try:
                with open(os.path.join(m.folder, "multilog.!"), errors="replace") as f:
                    return text in f.read()
            except OSError:
                return False

        def host_log_has(text):
            return log_has(machines[(1, 1)], text)

        # The lobby: the host and the seven players one after the other, the two hostile lobby
        # modes once six of them are in (a player turned away while the hostile client holds
        # places tries again). The honest machines hold every empire when the game starts, the
        # first two empires 1 and 2: the hostile client's seats in the running game are those
        # of a player who left. With --hostile-next-host the hostile client holds empire 2, the
        # next host's seat, and the honest machines hold the others.
        host = Machine(work, 1, 1)
        machines[(1, 1)] = host
        host.start(["--net-host", str(MACHINES), "--ticks", str(ticks), "--exit-at-tick", str(ticks * 55 // 100)] + pace)
        while not host_log_has("Socket: Server ready"):
            time.sleep(0.2)
        lobby = []
        next_host_seat = None
        if options.hostile_next_host:
            # Empire 2, before any player: it plays until the host is gone.
            next_host_seat = hostile([options.hostile_next_host, NET + "1", str(10 * ticks)], False)
            while not host_log_has("Client connecting: bir 2"):
                time.sleep(0.2)

        router = []  # --mode forward: the forwarders the last machine goes through

        def join_lobby(m, k):
            extra = ["--exit-at-tick", str(ticks // 10)] if k == last else []
            at = NET + "1"
            if k == last and options.mode == "forward":
                if not router or router[-1]["proc"].poll() is not None:
                    router.append(forwarding(hostile, NET + "1", ticks // 10 * options.tick_ms // 1000 + 120))
                    time.sleep(1)
                at = NET + str(HOSTILE_MACHINE)
            m.start(["--net-join", at, "--ticks", str(ticks)] + extra + pace)

        for k in range(2, last + 1):
            if k == last:
                lobby = [hostile(["idle-many", NET + "1", a_little], False),
                         hostile(["chat-reconnect", NET + "1", a_little], False)]
            m = Machine(work, k, 1)
            machines[(k, 1)] = m
            join_lobby(m, k)
            while m.proc.poll() is None and not log_has(m, "Setting my_id to"):
                time.sleep(0.2)
        # Until the game starts, a player turned away (its place taken, the list full) tries
        # again.
        while not machines[(1, 1)].day_lines():
            for k in range(2, last + 1):
                m = machines[(k, 1)]
                if m.proc.poll() is not None:
                    m.output.close()
                    time.sleep(1)
                    join_lobby(m, k)
            time.sleep(0.5)
        for entry in lobby:
            entry["thread"].join()

        wait_tick(ticks * 3 // 100)
        hostile(["refused", host_at(), "120", "30"])
        wait_tick(ticks * 6 // 100)
        hostile(["idle-many", host_at(), a_little])
        wait_tick(ticks * 11 // 100)  # machine 8 left at 10 %
        hostile(["join-loop", host_at(), a_while])
        wait_tick(ticks * 20 // 100)
        hostile(["drip", host_at(), "120"])
        wait_tick(ticks * 25 // 100)
        for mode in ("ping-flood", "pong-flood", "repeat-flood"):
            hostile([mode, host_at(), a_while])
        if options.mode in ("noop-flood", "order-flood", "drip-25"):
            wait_tick(ticks * 35 // 100)
            hostile([options.mode, host_at(), a_while])
        wait_tick(ticks * 45 // 100)
        # Seated until the host leaves at 55 %, then claims at the new host.
        old_host = playing()[0]
        claims = hostile(["reconnect-flood", host_at(), "3000", NET + str(playing()[1])], False)
        wait_tick(ticks * 55 // 100)
        if old_host != 1 and machines[(old_host, 1)].proc.poll() is None:
            machines[(old_host, 1)].stop()
        wait_tick(ticks * 62 // 100)
        # Its claims end a few seconds after the new host's wait; one that was taken out of the
        # game before (dropped, or its host gone before it) is no player there and never ends.
        claims["thread"].join(timeout=120)
        if claims["thread"].is_alive():
            claims["proc"].terminate()
            claims["thread"].join()
        if next_host_seat:
            next_host_seat["thread"].join()
        # The last machine again, at the new host, for as long as the others still play.
        at = int(game_day() * TICKS_PER_DAY)
        again = Machine(work, last, 2)
        machines[(last, 2)] = again
        join_at = host_at()
        holder = None
        if options.mode == "forward":
            # Behind the hostile client's address again, while it holds joins from there.
            holder = hostile(["join-loop", host_at(), a_while], False)
            router.append(forwarding(hostile, host_at(), 3 * options.seconds))
            time.sleep(1)
            join_at = NET + str(HOSTILE_MACHINE)
        again.start(["--net-join", join_at, "--ticks", str(ticks - at - 2000)] + pace)
        if holder:
            # Told to try again (another join, the game at a join, joins from there waiting), it
            # does, as a player would.
            while True:
                while again.proc.poll() is None and not again.day_lines():
                    time.sleep(0.2)
                told = again.report() if again.proc.poll() is not None else ""
                if not any("in the lobby, reason %d\n" % r in told for r in (3, 6, 17)):
                    break
                time.sleep(1)
                again.start(["--net-join", join_at, "--ticks", str(ticks - at - 2000)] + pace)
            holder["thread"].join()
        wait_tick(ticks * 70 // 100)
        hostile(["refused", host_at(), "120", "30"])
        hostile(["idle-many", host_at(), a_little])
        hostile(["join-loop", host_at(), a_while])
        # To the end.
        while any(m.proc.poll() is None for m in machines.values()):
            watch()
            time.sleep(1)
    finally:
        for m in machines.values():
            if m.proc and m.proc.poll() is None:
                m.proc.terminate()
        for entry in hostile_runs:
            if entry["proc"].poll() is None:
                entry["proc"].terminate()
        remove_subnet(HOSTILE_MACHINE)

    # The figures: every machine's hash of a day against the others' of that day.
    print("long game: %d ticks, %d machines and the hostile client%s, %.0f s" %
          (ticks, last, " in empire 2 (%s)" % options.hostile_next_host if options.hostile_next_host else "",
           time.monotonic() - started))
    hashes, seen = {}, {}
    for m in machines.values():
        for line in m.day_lines():
            day, _, value = line.split()[1:4]
            hashes.setdefault(int(day), set()).add(value)
            seen[int(day)] = seen.get(int(day), 0) + 1
    differing = sum(1 for values in hashes.values() if len(values) > 1)
    ok = differing == 0
    for (k, run), m in sorted(machines.items()):
        days = m.day_lines()
        rc = m.proc.returncode
        if not days:
            print("machine %d run %d: no days (exit %d)" % (k, run, rc))
            ok = False
            continue
        first, last = days[0].split()[1], days[-1].split()[1]
        compared = sum(1 for line in days if seen[int(line.split()[1])] > 1)
        if rc == 0:
            end = "to its end"
        elif m.stopped:
            end = "stopped: the host leaves"
        elif m.defeated():
            end = "its empire defeated"
        else:
            end = "FAILED: " + (m.report().strip().splitlines() or [""])[-1]
            ok = False
        print("machine %d run %d: exit %d (%s), days %s..%s, %d shared with another machine, peak memory %.1f MB, "
              "logs %.1f MB" % (k, run, rc, end, first, last, compared, m.peak_kb / 1024, log_bytes(m.folder) / 1e6))
    for entry in hostile_runs:
        print("hostile at day %d: %s -> %s" % (entry["at"], " ".join(entry["args"][:1]), entry["output"]))
    print("differing days %d" % differing)
    if not options.keep:
        shutil.rmtree(work, ignore_errors=True)
    return 0 if ok and differing == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
