#!/usr/bin/env python3
"""Writes fuzz/corpus/: settings.dat files as the program writes them."""
import pathlib
import struct


def le(v):
    return struct.pack("<i", v)


def text(t):
    return le(len(t) + 1) + t + b"\0"


PAIRS = [(0x5A, 3), (0xC3, 5), (0x3C, 1), (0xA5, 6)]


def scramble(p):
    if not p:
        return b""
    b = bytearray(p[:254] + b"\0")
    for i in range(len(b)):
        x, r = PAIRS[i % 4]
        v = b[i] ^ x
        b[i] = ((v << r) | (v >> (8 - r))) & 0xFF if r else v
    return bytes(b)


def settings(key, keytext, combos, mouse, resident, password, paths):
    out = b"DVXX" + le(100) + b"\0" * 8 + le(key) + text(keytext)
    for k, t in combos:
        out += le(k) + text(t)
    out += le(mouse) + le(resident)
    s = scramble(password)
    out += le(len(s)) + s + le(len(paths))
    for p in paths:
        out += text(p)
    return out


NONE = "なし".encode("cp932")
SEEDS = {
    "fresh": settings(27, b"Esc", [(0, NONE)] * 3, -1, 0, b"", []),
    "full": settings(113, b"F2", [(17, b"Ctrl"), (16, b"Shift"), (65, b"A")], 2, -1, b"secret",
                     [b"C:\\a.exe", "C:\\表\\app.exe".encode("cp932"), b"D:\\x.exe"]),
    "long-password": settings(27, b"Esc", [(0, NONE)] * 3, 8, 0, b"p" * 300, [b"C:\\a.exe"] * 3),
}
# A path record of the reader's full 260 bytes with no terminator: more than
# the writer can write back, so the reader must take what the writer keeps.
SEEDS["unterminated-path"] = (settings(27, b"Esc", [(0, NONE)] * 3, -1, 0, b"", [])[:-4]
                              + le(1) + le(260) + b"q" * 260)

out = pathlib.Path(__file__).resolve().parent.parent / "fuzz/corpus"
out.mkdir(parents=True, exist_ok=True)
for name, data in SEEDS.items():
    (out / name).write_bytes(data)
