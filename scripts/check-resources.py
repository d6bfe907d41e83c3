#!/usr/bin/env python3
"""Checks the resources of both executables with the MinGW binutils: the
version information (product Drovaly, file and product version from the
VERSION file, original file name Drovaly.exe), and the manifest (per-monitor DPI
awareness, every Windows from 7 to 11, common controls 6, asInvoker).
Exits 1 with what is missing."""
import pathlib
import struct
import subprocess
import sys
import tempfile

ROOT = pathlib.Path(__file__).resolve().parent.parent
BUILDS = {"x64": "x86_64-w64-mingw32-objcopy", "x86": "i686-w64-mingw32-objcopy"}
VERSION = (ROOT / "VERSION").read_text().strip()
PARTS = [int(p) for p in VERSION.split(".")] + [0]
FULL = ".".join(str(p) for p in PARTS)
STRINGS = {
    "ProductName": "Drovaly",
    "FileVersion": FULL,
    "ProductVersion": FULL,
    "OriginalFilename": "Drovaly.exe",
}
MANIFEST = [
    b"PerMonitorV2",
    b"true/pm",
    b"{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",  # Windows 7
    b"{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",  # Windows 8
    b"{1f676c76-80e1-4239-95bb-83d0f6d0da78}",  # Windows 8.1
    b"{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}",  # Windows 10 and 11
    b'name="Microsoft.Windows.Common-Controls" version="6.0.0.0"',
    b'level="asInvoker"',
]


def resources(exe, objcopy):
    with tempfile.TemporaryDirectory() as folder:
        out = pathlib.Path(folder) / "rsrc.bin"
        subprocess.run([objcopy, "-O", "binary", "--only-section=.rsrc", str(exe), str(out)],
                       check=True)
        return out.read_bytes()


def main():
    failures = []
    for build, objcopy in BUILDS.items():
        exe = ROOT / "dist" / build / "Drovaly.exe"
        data = resources(exe, objcopy)
        for key, value in STRINGS.items():
            # A String entry: the key, its terminator, padding to 32 bits, the value.
            k = key.encode("utf-16-le") + b"\0\0"
            at = data.find(k)
            if at < 0:
                failures.append(f"{build}: no {key}")
                continue
            at += len(k)
            at += (4 - at % 4) % 4
            v = value.encode("utf-16-le") + b"\0\0"
            if data[at:at + len(v)] != v:
                failures.append(f"{build}: {key} is not {value}")
        fixed = data.find(struct.pack("<I", 0xFEEF04BD))
        if fixed < 0:
            failures.append(f"{build}: no fixed file information")
        else:
            ms, ls, pms, pls = struct.unpack_from("<4I", data, fixed + 8)
            want = (PARTS[0] << 16 | PARTS[1], PARTS[2] << 16 | PARTS[3])
            if (ms, ls) != want or (pms, pls) != want:
                failures.append(f"{build}: fixed file version is not {FULL}")
        for needle in MANIFEST:
            if needle not in data:
                failures.append(f"{build}: manifest lacks {needle.decode()}")
        print(f"{build}: resources checked ({len(data)} bytes)")
    for failure in failures:
        print("FAIL", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
