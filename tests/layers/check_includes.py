#!/usr/bin/python3
"""Checks that every #include under src/ looks down the layers.

Layers, lowest first: platform < core < data < audit, collect, update <
result (uses collect) < report (uses result) < appcore < cli, gui. A folder may
include itself and what is allowed below; the platform includes nothing of
ours. Qt headers (<Q...>, <qt...>) appear only under src/gui/, windows.h
only under src/platform/win32/.

Usage: check_includes.py SRC_FOLDER     (exit 1 and one line per fault)
       check_includes.py --self-test    (checks the checker on a made-up tree)
"""
import os
import re
import sys
import tempfile

BASE = {"platform"}
ALLOWED = {
    "platform": set(),
    "core": {"platform"},
    "data": {"core", "platform"},
    "audit": {"data", "core", "platform"},
    "collect": {"data", "core", "platform"},
    "update": {"data", "core", "platform"},
    "result": {"collect", "data", "core", "platform"},
    "report": {"result", "collect", "data", "core", "platform"},
}
ALLOWED["appcore"] = set(ALLOWED) - {"appcore"}
ALLOWED["cli"] = set(ALLOWED) - {"cli"}
ALLOWED["gui"] = set(ALLOWED) - {"gui", "cli"}

# Upward includes that are being taken out: reported, but not failures. Empty
# this list once they are gone.
KNOWN = set()

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
SOURCE_EXT = (".h", ".hpp", ".cpp", ".cc", ".c")


def check(src, known=frozenset()):
    faults = []
    for folder, _, files in os.walk(src):
        rel_folder = os.path.relpath(folder, src)
        layer = rel_folder.split(os.sep)[0]
        if layer == ".":
            continue
        for name in sorted(files):
            if not name.endswith(SOURCE_EXT):
                continue
            path = os.path.join(folder, name)
            shown = os.path.join("src", rel_folder, name)
            with open(path, encoding="utf-8", errors="replace") as f:
                for number, line in enumerate(f, 1):
                    m = INCLUDE.match(line)
                    if not m:
                        continue
                    kind, target = m.groups()
                    where = "%s:%d: " % (shown, number)
                    if kind == "<":
                        first = target.split("/")[0]
                        if re.match(r"Q[A-Za-z]|qt", first) and layer != "gui":
                            faults.append(where + "Qt header <%s> outside src/gui" % target)
                        if target.lower() == "windows.h" and not rel_folder.replace(os.sep, "/").startswith(
                                "platform/win32"):
                            faults.append(where + "<%s> outside src/platform/win32" % target)
                        continue
                    if "/" not in target:
                        continue  # beside the including file: same layer
                    used = target.split("/")[0]
                    if used == layer or not os.path.isdir(os.path.join(src, used)):
                        continue
                    if layer not in ALLOWED:
                        faults.append(where + "folder %s has no place in the layers" % layer)
                    elif used not in ALLOWED[layer]:
                        if (shown, target) in known:
                            print("known, not counted: " + where + target)
                            continue
                        faults.append(where + "%s includes \"%s\" of the layer %s above or beside it" %
                                      (layer, target, used))
    return faults


def self_test():
    cases = [
        ("core/A.cpp", '#include "platform/Files.h"\n', 0),
        ("platform/B.cpp", '#include "core/Codepage.h"\n', 1),
        ("data/C.h", '#include "audit/X.h"\n', 1),
        ("report/D.cpp", '#include "result/RstFile.h"\n#include "collect/TlsFile.h"\n', 0),
        ("collect/E.cpp", '#include "result/RstFile.h"\n', 1),
        ("audit/F.cpp", '#include "appcore/CQuorvanta5Doc.h"\n', 1),
        ("update/G.cpp", ' #  include <QString>\n', 1),
        ("gui/H.cpp", '#include <QWidget>\n#include "appcore/CQuorvanta5Doc.h"\n', 0),
        ("cli/I.cpp", '#include <windows.h>\n', 1),
        ("platform/win32/J.cpp", '#include <windows.h>\n', 0),
        ("appcore/K.cpp", '#include "gui/MainWindow.h"\n', 1),
        ("core/L.cpp", '#include <queue>\n#include "Local.h"\n', 0),
    ]
    failed = 0
    for path, text, expected in cases:
        with tempfile.TemporaryDirectory() as src:
            for layer in list(ALLOWED) + ["gui"]:
                os.makedirs(os.path.join(src, layer), exist_ok=True)
            full = os.path.join(src, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, "w") as f:
                f.write(text)
            got = len(check(src))
        if got != expected:
            print("self-test %s: %d faults, expected %d" % (path, got, expected))
            failed += 1
    return 1 if failed else 0


def main():
    if len(sys.argv) == 2 and sys.argv[1] == "--self-test":
        return self_test()
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    faults = check(sys.argv[1], KNOWN)
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
