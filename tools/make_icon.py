#!/usr/bin/env python3
"""Draws the program's icon, src/app/win32/drovaly.ico: one 32 x 32 image with
32 bits per pixel: a window frame being folded away on a blue tile."""
import pathlib
import struct

SIZE = 32


def pixel(x, y):
    # Rounded blue tile.
    r = 5
    cx = min(max(x, r), SIZE - 1 - r)
    cy = min(max(y, r), SIZE - 1 - r)
    if (x - cx) ** 2 + (y - cy) ** 2 > r * r:
        return (0, 0, 0, 0)
    bg = (0x2B, 0x5C, 0xB8, 0xFF)
    # A window: frame 7..24, title bar 7..10.
    if 7 <= x <= 24 and 8 <= y <= 23:
        if y <= 11:
            return (0xFF, 0xFF, 0xFF, 0xFF)
        if x in (7, 24) or y == 23:
            return (0xFF, 0xFF, 0xFF, 0xFF)
        # The lower right half of the window is folded away.
        if x + y > 36:
            return (0x1B, 0x3C, 0x80, 0xFF)
        return (0xDD, 0xE8, 0xF8, 0xFF)
    return bg


def main():
    rows = []
    for y in range(SIZE - 1, -1, -1):  # bottom-up
        for x in range(SIZE):
            r, g, b, a = pixel(x, y)
            rows.append(struct.pack("<BBBB", b, g, r, a))
    xor = b"".join(rows)
    and_mask = b"\x00" * (SIZE * SIZE // 8)
    header = struct.pack("<IiiHHIIiiII", 40, SIZE, SIZE * 2, 1, 32, 0, len(xor) + len(and_mask),
                         0, 0, 0, 0)
    image = header + xor + and_mask
    icon = struct.pack("<HHH", 0, 1, 1) + struct.pack("<BBBBHHII", SIZE, SIZE, 0, 0, 1, 32,
                                                        len(image), 6 + 16) + image
    out = pathlib.Path(__file__).resolve().parent.parent / "src/app/win32/drovaly.ico"
    out.write_bytes(icon)


if __name__ == "__main__":
    main()
