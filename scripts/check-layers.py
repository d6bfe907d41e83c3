#!/usr/bin/env python3
"""Fails when a source file includes from a folder it may not depend on.

The folders of src/ are layers; each may include from itself and the layers
below it, never from a layer above or beside it:

    app/            the main window, its handlers, the program entry
    trigger/ hiding/ settings/   the engine, each on its own
    platform/ texts/             the operating-system interfaces, the texts

The Win32 folders (platform/win32, app/win32) sit beside their layer and may
also include the system's headers; nothing else may include <windows.h> or
platform/win32, so that the core builds and is tested on Linux.

The host tests keep the same order: the engine's tests and fakes include
nothing of the main form, so that they build and run against the engine alone.

    engine/          the engine's tests
    fakes/ common/   the engine's fakes, and the tables both worlds run
    form/            the main form's tests and its fakes, on top of all

    check-layers.py [ROOT]    checks the tree (default: the src/ and tests/
                              beside scripts/)
    check-layers.py --self-test   checks that the rules catch what they must
"""
import pathlib
import re
import sys

ALLOWED = {
    "texts": {"texts"},
    "platform": {"platform", "texts"},
    "platform/win32": {"platform", "platform/win32", "texts"},
    "trigger": {"trigger", "platform", "texts"},
    "hiding": {"hiding", "platform", "texts"},
    "settings": {"settings", "platform", "texts"},
    "app": {"app", "trigger", "hiding", "settings", "platform", "texts"},
    "app/win32": {"app", "app/win32", "trigger", "hiding", "settings", "platform",
                  "platform/win32", "texts"},
}
ENGINE = {"trigger", "hiding", "settings", "platform", "texts"}
TEST_ALLOWED = {
    "common": ENGINE | {"common"},
    "fakes": ENGINE | {"fakes", "common"},
    "engine": ENGINE | {"fakes", "common", "engine"},
    "form": ENGINE | {"app", "fakes", "common", "form"},
}
SYSTEM_HEADERS = {"windows.h", "shellapi.h", "commctrl.h", "commdlg.h", "psapi.h"}
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.M)


def layer_of(path):
    """The layer of a path relative to src/ (or of an include's target)."""
    parts = path.split("/")
    if len(parts) >= 3 and parts[1] == "win32":
        return parts[0] + "/win32"
    return parts[0]


def violations(files, rules=None):
    """files: {path relative to src/ (or tests/): text}. Returns the faults found."""
    rules = ALLOWED if rules is None else rules
    faults = []
    for path, text in sorted(files.items()):
        layer = layer_of(path)
        allowed = rules.get(layer)
        if allowed is None:
            faults.append(f"{path}: folder '{layer}' is not a known layer")
            continue
        for kind, target in INCLUDE.findall(text):
            if kind == "<":
                if target.lower() in SYSTEM_HEADERS and not layer.endswith("win32"):
                    faults.append(f"{path}: includes <{target}> outside the Win32 folders")
                continue
            if "/" not in target:
                continue  # a header beside the file
            wanted = layer_of(target)
            if wanted not in allowed:
                faults.append(f"{path}: {layer}/ may not include \"{target}\"")
    return faults


def self_test():
    cases = [
        ({"trigger/A.cpp": '#include "app/Unit1.h"\n'}, 1),
        ({"hiding/A.cpp": '#include "settings/SettingsFile.h"\n'}, 1),
        ({"settings/A.h": '#include "trigger/TriggerDetector.h"\n'}, 1),
        ({"platform/A.h": '#include "hiding/WindowHider.h"\n'}, 1),
        ({"hiding/A.cpp": "#include <windows.h>\n"}, 1),
        ({"app/A.cpp": '#include "platform/win32/Text.h"\n'}, 1),
        ({"app/A.cpp": '#include "hiding/WindowHider.h"\n#include "trigger/T.h"\n'
                       '#include "settings/S.h"\n#include "texts/Texts.h"\n'}, 0),
        ({"platform/win32/A.cpp": "#include <windows.h>\n#include \"platform/Files.h\"\n"}, 0),
        ({"app/win32/WinMain.cpp": '#include "platform/win32/Text.h"\n'}, 0),
        ({"hiding/A.cpp": '  #  include "app/Unit1.h"\n'}, 1),
    ]
    test_cases = [
        ({"engine/A.cpp": '#include "form/FormOnFakes.h"\n'}, 1),
        ({"fakes/A.h": '#include "app/Unit1.h"\n'}, 1),
        ({"engine/A.cpp": '#include "fakes/FakeServices.h"\n#include "hiding/W.h"\n'}, 0),
        ({"form/A.cpp": '#include "app/Unit1.h"\n#include "fakes/FakeServices.h"\n'}, 0),
    ]
    cases = [(files, expected, None) for files, expected in cases] + \
        [(files, expected, TEST_ALLOWED) for files, expected in test_cases]
    failed = 0
    for files, expected, rules in cases:
        found = len(violations(files, rules))
        if found != expected:
            failed += 1
            print(f"self-test: {files} gave {found} faults, expected {expected}")
    if failed:
        sys.exit(1)
    print(f"check-layers self-test: {len(cases)} cases pass")


def main():
    if sys.argv[1:] == ["--self-test"]:
        self_test()
        return
    root = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else \
        pathlib.Path(__file__).resolve().parent.parent
    faults = []
    count = 0
    # The Windows tests drive the real program and may include anything.
    for folder, rules, skip in (("src", ALLOWED, None), ("tests", TEST_ALLOWED, "win32")):
        files = {}
        for path in (root / folder).rglob("*"):
            relative = path.relative_to(root / folder).as_posix()
            if path.suffix in (".h", ".cpp", ".inc") and relative.split("/")[0] != skip:
                files[relative] = path.read_text(encoding="utf-8")
        faults += [f"{folder}/{fault}" for fault in violations(files, rules)]
        count += len(files)
    for fault in faults:
        print("layering:", fault)
    if faults:
        sys.exit(1)
    print(f"layering: {count} files, every include points down")


if __name__ == "__main__":
    main()
