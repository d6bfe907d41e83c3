#!/usr/bin/env python3
"""Makes and checks the release under dist/release/.

  release.py make X64_EXE X86_EXE   the two zips and SHA256SUMS
  release.py check [X64_EXE X86_EXE]
        what a broken release would show: both zips with exactly their files,
        readme.txt and history.txt with a byte-order mark and CRLF line ends,
        the version in the names equal to the executables' version resource,
        the checksums right; with two executables, also that the zipped ones
        are byte for byte those (built elsewhere, at another path), and that
        no link time stamp is in them.

Everything in a zip has one date, the commit's (SOURCE_DATE_EPOCH when set),
and a fixed order and mode, so that two runs on one commit give the same
bytes. Exits 1 with what is wrong."""
import hashlib
import io
import os
import pathlib
import struct
import subprocess
import sys
import time
import zipfile

ROOT = pathlib.Path(__file__).resolve().parent.parent
OUT = ROOT / "dist" / "release"
ARCHES = ("x64", "x86")  # the order of the executables on the command line
MACHINES = {"x64": 0x8664, "x86": 0x014C}  # the PE header's machine field
FILES = ("Drovaly.exe", "readme.txt", "history.txt", "LICENSE")


def version():
    return (ROOT / "VERSION").read_text().strip()


def zip_name(arch):
    return f"Drovaly-{version()}-{arch}.zip"


def source_date():
    if "SOURCE_DATE_EPOCH" in os.environ:
        return int(os.environ["SOURCE_DATE_EPOCH"])
    out = subprocess.run(["git", "-C", str(ROOT), "log", "-1", "--format=%ct"],
                         capture_output=True, text=True)
    return int(out.stdout.strip()) if out.returncode == 0 and out.stdout.strip() else 315532800


def crlf(data):
    return data.replace(b"\r\n", b"\n").replace(b"\n", b"\r\n")


def windows_text(path):
    """A text for Notepad: UTF-8 with a byte-order mark, CRLF line ends."""
    text = path.read_text(encoding="utf-8").replace("{version}", version())
    return b"\xef\xbb\xbf" + crlf(text.encode("utf-8"))


def make(exes):
    OUT.mkdir(parents=True, exist_ok=True)
    stamp = time.gmtime(max(source_date(), 315532800))[:6]  # a zip's dates begin in 1980
    contents = {
        "readme.txt": windows_text(ROOT / "docs" / "release" / "readme.txt"),
        "history.txt": windows_text(ROOT / "docs" / "release" / "history.txt"),
        "LICENSE": crlf((ROOT / "LICENSE").read_bytes()),
    }
    sums = []
    for arch, exe in zip(ARCHES, exes):
        data = io.BytesIO()
        with zipfile.ZipFile(data, "w") as archive:
            for name in FILES:
                info = zipfile.ZipInfo(f"Drovaly-{version()}/{name}", date_time=stamp)
                info.compress_type = zipfile.ZIP_DEFLATED
                info.create_system = 0  # MS-DOS: no Unix mode or owner of this machine
                info.external_attr = 0x20  # archive
                body = pathlib.Path(exe).read_bytes() if name == "Drovaly.exe" else contents[name]
                archive.writestr(info, body, compresslevel=9)
        (OUT / zip_name(arch)).write_bytes(data.getvalue())
        sums.append(f"{hashlib.sha256(data.getvalue()).hexdigest()}  {zip_name(arch)}\n")
    (OUT / "SHA256SUMS").write_text("".join(sums))
    for line in sums:
        print(line, end="")


def version_resource(exe_bytes):
    """The file version of the fixed file information, as a.b.c.d."""
    at = exe_bytes.find(struct.pack("<I", 0xFEEF04BD))
    if at < 0:
        return None
    ms, ls = struct.unpack_from("<2I", exe_bytes, at + 8)
    return f"{ms >> 16}.{ms & 0xFFFF}.{ls >> 16}.{ls & 0xFFFF}"


def machine(exe_bytes):
    pe = struct.unpack_from("<I", exe_bytes, 0x3C)[0]
    return struct.unpack_from("<H", exe_bytes, pe + 4)[0]


def link_time_stamp(exe_bytes):
    pe = struct.unpack_from("<I", exe_bytes, 0x3C)[0]
    return struct.unpack_from("<I", exe_bytes, pe + 8)[0]


def check(exes):
    failures = []
    want_version = version() + ".0"
    sums_file = OUT / "SHA256SUMS"
    sums = {}
    if sums_file.exists():
        for line in sums_file.read_text().splitlines():
            digest, _, name = line.partition("  ")
            sums[name] = digest
    else:
        failures.append("no SHA256SUMS")
    if sorted(p.name for p in OUT.iterdir()) != sorted([zip_name(a) for a in ARCHES] + ["SHA256SUMS"]):
        failures.append(f"dist/release holds {sorted(p.name for p in OUT.iterdir())}")
    for index, arch in enumerate(ARCHES):
        path = OUT / zip_name(arch)
        if not path.exists():
            failures.append(f"no {path.name}")
            continue
        data = path.read_bytes()
        if sums.get(path.name) != hashlib.sha256(data).hexdigest():
            failures.append(f"{path.name}: its checksum in SHA256SUMS is wrong or missing")
        with zipfile.ZipFile(io.BytesIO(data)) as archive:
            names = archive.namelist()
            expected = [f"Drovaly-{version()}/{name}" for name in FILES]
            if names != expected:
                failures.append(f"{path.name} holds {names}, not {expected}")
                continue
            for name in ("readme.txt", "history.txt"):
                text = archive.read(f"Drovaly-{version()}/{name}")
                if not text.startswith(b"\xef\xbb\xbf"):
                    failures.append(f"{path.name}: {name} has no byte-order mark")
                if text.count(b"\n") != text.count(b"\r\n") or b"\r\n" not in text:
                    failures.append(f"{path.name}: {name} has line ends other than CRLF")
                if b"{version}" in text:
                    failures.append(f"{path.name}: {name} still says {{version}}")
            if version().encode() not in archive.read(f"Drovaly-{version()}/readme.txt"):
                failures.append(f"{path.name}: readme.txt does not name version {version()}")
            exe = archive.read(f"Drovaly-{version()}/Drovaly.exe")
            if machine(exe) != MACHINES[arch]:
                failures.append(f"{path.name}: Drovaly.exe is built for machine "
                                f"{machine(exe):#x}, not {arch}")
            found = version_resource(exe)
            if found != want_version:
                failures.append(f"{path.name}: Drovaly.exe is version {found}, the name says "
                                f"{want_version}")
            if link_time_stamp(exe) != 0:
                failures.append(f"{path.name}: Drovaly.exe has a link time stamp")
            if str(ROOT).encode() in exe:
                failures.append(f"{path.name}: Drovaly.exe holds the build machine's path")
            if exes and pathlib.Path(exes[index]).read_bytes() != exe:
                failures.append(f"{path.name}: Drovaly.exe differs from the one built at "
                                f"{exes[index]}: the build is not reproducible")
    for failure in failures:
        print("FAIL", failure)
    if not failures:
        print(f"release {version()}: both zips, their files and checksums checked")
    return 1 if failures else 0


def main():
    if len(sys.argv) >= 2 and sys.argv[1] == "make" and len(sys.argv) == 4:
        make(sys.argv[2:4])
        return 0
    if len(sys.argv) >= 2 and sys.argv[1] == "check" and len(sys.argv) in (2, 4):
        return check(sys.argv[2:4])
    print(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main())
