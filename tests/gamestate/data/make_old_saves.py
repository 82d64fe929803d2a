#!/usr/bin/env python3
"""Writes the saved games of older versions used by saved_variables_test.cpp.

Made once from the file format's layout alone (nothing of the game's code), so that the
reader is checked against files it did not write. The files are committed; run this only
to add another version:  python3 make_old_saves.py OUT_DIR VERSION...
"""
import struct
import sys
import zlib


class Stream:
    """The game-state stream in memory form: every block after its int32 length; empty
    blocks are not written."""

    def __init__(self):
        self.out = bytearray()

    def block(self, data):
        if len(data) > 0:
            self.out += struct.pack('<i', len(data)) + bytes(data)

    def i32(self, *values):
        for v in values:
            self.block(struct.pack('<i', v))

    def zeros(self, *sizes):
        for n in sizes:
            self.block(bytes(n))


def padded(text, size):
    raw = text.encode('ascii')
    return raw + bytes(size - len(raw))


def ints(values, count):
    values = list(values) + [0] * (count - len(values))
    return struct.pack('<%di' % count, *values)


def fleet(name, owner, x, y, head):
    rec = bytearray(128)
    rec[0:21] = padded(name, 21)
    rec[21] = owner
    struct.pack_into('<ff', rec, 48, x, y)
    struct.pack_into('<h', rec, 80, head)
    return rec


def planet(name, x, y, owner, surface):
    rec = bytearray(392)
    rec[0:24] = padded(name, 24)
    struct.pack_into('<ff', rec, 24, x, y)
    rec[32] = owner
    rec[34] = surface
    return rec


def f32(s, *values):
    for x in values:
        s.block(struct.pack('<f', x))


def u8(s, *values):
    for x in values:
        s.block(bytes([x]))


WEAPON_BIT_ORDER = [0x1, 0x2, 0x4, 0x8, 0x10, 0x20, 0x40, 0x80, 0x100, 0x200, 0x400, 0x800, 0x1000, 0x2000]
SLOT_OF_BIT = [0, 8, 3, 12, 2, 13, 10, 11, 4, 5, 6, 7, 9, 1]


def weapon_times(s, v, weapons, base):
    """Before 85 every slot's time in slot order; then those of the weapons carried."""
    if v < 85:
        f32(s, *[base + slot for slot in range(14)])
        return
    for bit, slot in zip(WEAPON_BIT_ORDER, SLOT_OF_BIT):
        if weapons & bit:
            f32(s, base + slot)


def tank_group(s, v, turret, g):
    """One group as the file layout gives it; turrets of 84 on leave out what they never use."""
    full = not turret or v < 84
    flags = 0x1 | (0x4000000 if turret else 0)
    if v >= 85:
        s.i32(flags)
    f32(s, g['speed'])
    if not (v >= 85 and turret):
        u8(s, 1)
    s.i32(g['cell'][0], g['cell'][1], 10000)
    f32(s, 2.5)
    s.i32(0, g['maxhp'], g['design'])
    if v < 85:
        s.i32(flags)
    s.i32(len(g['hp']), 1, 1)
    if full:
        s.i32(0)
        if v >= 87:
            f32(s, 2.0, 0.5, 0.25)
            s.i32(6)
    s.i32(*g['cell'])
    if full:
        s.i32(g['cell'][0], g['cell'][1], 0, 7)
    s.i32(g['weapons'])
    if full:
        s.i32(0, -1, 0, 0)
    f32(s, 1.0, 2.0)
    if full:
        f32(s, 0.5)
    f32(s, 0.75)
    if full:
        f32(s, 3.0, 1.0, 0.0)
    f32(s, g['range'])
    if v >= 102:
        s.i32(2)
    if full and v >= 95:
        s.i32(4)
    if full and v >= 86:
        s.i32(5)
    weapon_times(s, v, g['weapons'], 100.0)
    if full:
        f32(s, 0.7)
    f32(s, 1.5)
    if full:
        f32(s, 1.25)
    f32(s, 0.25)
    s.i32(0)
    f32(s, 0.0, 11.0, 12.0, 13.0)
    weapon_times(s, v, g['weapons'], 200.0)
    s.block(struct.pack('<9f', 1, 0, 0, 0, 1, 0, 0, 0, 1))
    s.i32(g['slot'], 0)
    s.block(struct.pack('<%di' % len(g['hp']), *g['hp']))
    s.block(struct.pack('<%di' % len(g['hp']), *([-1] * len(g['hp']))))
    s.i32(0)
    if full:
        s.i32(-1)
    u8(s, 0)
    s.zeros(10)
    if full:
        s.i32(2)
    s.i32(0)
    if full:
        u8(s, 0)
        s.i32(0, 0)
    s.i32(0, 10000)
    s.i32(g['building'])
    if full:
        s.block(struct.pack('<3f2iI', 0, 0, 0, 0, 0, 0x1a))
    u8(s, 1)
    s.i32(g['kind'])


def ground_war(s, v, planet, groups):
    """A ground battle object; planet 1's holds a group of five units and a turret."""
    if v >= 83:
        s.i32(-1)
        s.zeros(4)
    s.i32(1)
    if v >= 100:
        s.i32(-1)
    s.i32(len(groups), 0, 0, 0)
    u8(s, 1)
    s.zeros(320)
    u8(s, 0, 1)
    s.i32(planet)
    f32(s, -517.5, 499.75, -1100.0, -0.05, 6.125)
    s.i32(399 if groups else -1, 2 if groups else 0)
    s.zeros(1216, 144)
    u8(s, 0)
    s.zeros(18, 18)
    if groups:
        s.block(bytes([1] * len(groups)))
        s.zeros(4 * len(groups))
        for turret, g in groups:
            tank_group(s, v, turret, g)
    s.zeros(4, 4)


OLD_GROUPS = [
    (False, dict(speed=1.5, cell=(60, 70), maxhp=10000, design=3, hp=[10000, 9000, 8000, 7000, 6000],
                 weapons=0x401, range=9.5, slot=0, building=0, kind=1)),
    (True, dict(speed=0.0, cell=(80, 90), maxhp=2000, design=1, hp=[2000], weapons=0x2, range=4.5, slot=1,
                building=1, kind=-1)),
]


def stream(v):
    s = Stream()
    s.i32(v)
    # calendar and rules
    s.i32(3000 + v, 7, 21, 50000 + v, 19, 3, 0)
    if v >= 92:
        s.i32(600 + v)
        s.block(padded('Old scenario', 30))
    # rule flags: diplomacy on, trade off, espionage on
    s.block(b'\x01')
    s.block(b'\x00')
    s.block(b'\x01')
    # information screen: chart 2, knob (300, 60), statistics page, one star log line
    if v <= 104:
        s.i32(2, 0, 300, 60, 0, 0)
        s.block(b'\x01')
        s.block(b'\x00')
        s.block(b'\x00')
        s.i32(1, 1, 3, 0, 0, 0, 0)
        s.block(struct.pack('<4400f', *[float(i % 50) for i in range(4400)]))
        s.block(struct.pack('<4400f', *[i / 8.0 for i in range(4400)]))
        lines = bytearray(200 * 44)
        struct.pack_into('<i', lines, 199 * 44, 2)
        lines[199 * 44 + 8:199 * 44 + 8 + 12] = b'Old star log'
        s.block(lines)
    # battle counters
    if v >= 98:
        s.block(ints(range(1, 19), 18))
    # research screen selection
    s.zeros(4, 52)
    # messages
    s.zeros(13600)
    if v >= 99:
        s.zeros(400)
    elif v >= 91:
        s.zeros(4)
    s.zeros(8400)
    s.zeros(4, 4, 4, 4, 1, 4, 4, 4, 4, 4, 4, 1, 4, 4, 4, 4, 4, 4, 4, 80, 4, 4)
    # message line: one queued message and one log line
    s.i32(1, 1)
    queue = bytearray(2 * 64)
    queue[64:64 + 56] = padded('Queued note', 56)
    struct.pack_into('<iB', queue, 64 + 56, 7, 2)
    s.block(queue)
    log = bytearray(2 * 64)
    log[64:64 + 60] = padded('Old log line', 60)
    log[64 + 60] = 1
    s.block(log)
    # story key lists: active, finished, pending starts (93), viewed messages (104)
    s.i32(0)
    s.i32(0)
    if v >= 93:
        s.i32(0)
    if v >= 104:
        s.i32(0)
    # story state; the campaign being played is 1
    s.i32(0)
    s.i32(0)
    s.zeros(296)
    s.i32(1)
    s.i32(0)
    for _ in range(4):
        s.i32(0)
        s.zeros(8)
    s.i32(0)
    # status lines: eight empty texts and their ints, then two ints
    for _ in range(8):
        s.i32(0)
        s.i32(0)
    s.i32(0, 0)
    # one game info
    s.i32(1)
    s.i32(8)
    s.block(b'Old info')
    s.i32(4, 12)
    # local empire
    s.i32(3)
    # money: balances and the accounts
    s.block(struct.pack('<19d', *[100.0 * e + 0.5 for e in range(19)]))
    s.block(struct.pack('<114d', *[e + a / 8.0 for e in range(19) for a in range(6)]))
    s.zeros(912, 912, 912)
    # game settings
    s.i32(0, 0, 2, 4, 4, 1, 0)
    s.block(bytes([0, 1, 2, 2, 2] + [0] * 14))
    s.block(bytes([0, 1, 2, 3, 4] + [0] * 14))
    s.zeros(209)
    # empire standings
    s.block(struct.pack('<19f', *[10.0 * e for e in range(19)]))
    s.zeros(76)
    s.block(ints([0, 3, 2, 1, 1], 19))
    s.block(bytes([0, 1, 1, 1, 1] + [0] * 14))
    s.zeros(76)
    s.block(bytes(1 if k != e and (k + e) % 3 == 0 else 0 for k in range(19) for e in range(19)))
    s.zeros(1444, 76, 4, 4)
    s.block(ints(range(1000, 1021), 21))
    s.zeros(76, 76, 76, 76, 76, 76)
    # spies: none
    s.i32(0)
    s.zeros(48)
    s.zeros(36)
    for _ in range(8):
        s.zeros(76)
    s.zeros(36, 36, 36, 7236, 36, 36, 864)
    # fleets 1 and 2; fleet 1 flies a route of two waypoints
    s.i32(2)
    s.block(bytes(128) + fleet('Old fleet 1', 1, 11.5, 22.5, 1) + fleet('Old fleet 2', 2, 33.0, 44.0, 0))
    s.block(ints([0, 1, 1], 19))
    # two ships, one ground unit on planet 1
    s.i32(2)
    s.block(bytes(6) + struct.pack('<hhBB', 1, 1, 0, 0) + struct.pack('<hhBB', 2, 2, 0, 0))
    s.i32(1)
    s.block(bytes(8) + struct.pack('<hhi', -1, 3, 5))
    s.block(ints([0, 2], 19))
    s.zeros(76)
    # one wormhole
    s.i32(1)
    hole = struct.pack('<ffBBhffBBh', 100.0, 200.0, 0, 0, 0, 300.0, 400.0, 0, 0, 0) + bytes([10, 20, 30, 0])
    s.block(bytes(28) + hole + bytes(4 * 28))
    # waypoints 1 -> 2 -> end
    s.i32(2)
    s.block(bytes(12) + struct.pack('<ffhxx', 50.0, 60.0, 2) + struct.pack('<ffhxx', 70.0, 80.0, 0))
    # planets
    s.i32(2, 2)
    s.block(bytes(392) + planet('Oldworld', 10.0, 20.0, 1, 3) + planet('Farpoint', 30.0, 40.0, 2, 8))
    for t in range(1, 8):
        if (t == 5 and v < 89) or (t == 7 and v < 94):
            continue
        s.zeros(804)
    # star map view
    s.zeros(4, 4, 4, 4, 4, 4, 4, 4, 4)
    # inventions: cost and time of each
    for i in range(1, 193):
        s.zeros(19, 76, 19, 4, 4)
        s.i32(100 + i, 10 + i)
        s.zeros(81)
    # research: empire 2 works on invention 5; laboratories of empire 1 at levels 1, 2, 3
    s.zeros(19)
    s.block(ints([0, 0, 5], 19))
    s.zeros(4, 4, 4)
    s.block(ints([0, 0, 0, 0, 0, 1, 2, 3], 76))
    s.zeros(304)
    # designs: empire 1 has one
    s.zeros(4, 4)
    s.block(ints([0, 1], 19))
    design = bytearray(132)
    design[0:22] = padded('Old design', 22)
    struct.pack_into('<h', design, 22, 1)
    s.block(bytes(132) + design)
    for _ in range(2, 19):
        s.zeros(132)
    # trade: nothing offered
    s.i32(0)
    s.zeros(76)
    s.i32(0)
    # buildings: planet 1 holds one in a list of room 2
    s.i32(0)
    s.block(ints([0, 1], 201))
    s.block(ints([0, 1], 201))
    s.block(ints([0, 2], 201))
    building = bytearray(32)
    building[0] = 4
    building[1] = 1
    building[10] = 1
    s.block(bytes(32) + building + bytes(32))
    for _ in range(2, 201):
        s.zeros(32)
    # ground battles
    for number in range(1, 201):
        ground_war(s, v, number, OLD_GROUPS if number == 1 else [])
    # colony and surface views
    s.zeros(4, 4, 4, 4, 4)
    # relations: every byte of the matrix set; then the computer players
    s.block(bytes((i * 7 + 3) % 251 + 1 for i in range(13718)))
    if v >= 88:
        s.zeros(324)
    s.zeros(950, 950, 1900, 76, 76, 8379, 1, 19, 76, 76, 76)
    if v >= 103:
        s.zeros(76)
    if v >= 97:
        s.zeros(7524, 76, 76)
    return bytes(s.out)


def save_file(v):
    head = b'VERS0002\x00' + padded('Version %d' % v, 31)
    head += struct.pack('<6i', v, 3000 + v, 7, 21, 50000 + v, 19)
    if v >= 101:
        head += struct.pack('<2i', 3, 1)
    raw = stream(v)
    packed = zlib.compress(raw)
    return head + struct.pack('<2i', len(packed), len(raw)) + packed


if __name__ == '__main__':
    for version in sys.argv[2:]:
        with open('%s/save_v%s.sav' % (sys.argv[1], version), 'wb') as f:
            f.write(save_file(int(version)))
