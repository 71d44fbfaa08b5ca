#!/usr/bin/env python3
"""Checks that the program replaces whole files one way only: through platform/files
(ReplaceFileContents, or core's ReplaceFileSaying and SaveImageFileSaying built on it), which writes
beside the file, checks every byte and the close and renames over it, so that a full disk leaves
the old file whole. Qt's QSaveFile here answers true when its flush fails on a full disk, and a
QFile or QImage written in place is lost half-way.

Flags, outside tests/ and bench/: QSaveFile; a QFile opened to write without Append or NewOnly;
QIODevice::Truncate; QImage/QPixmap::save to a file name; a printer writing a file. The units
listed in ALLOWED do so on purpose, each for the reason given. Exits non-zero and lists every
other place.

Usage: check-file-writes.py [source-root]
"""
import os
import re
import sys

SKIPPED_TOP = {"tests", "bench", "build", ".git", "cmake"}
ALLOWED = {
    "platform/files/FileReplace.cpp": "the one way itself",
    "evaluation/contour/ContourExports.cpp": "parts of a group of files, renamed into place together once all are whole",
    "comm/protocolfiles/ProtocolFiles.cpp": "emptying the protocol file is what the user asked for",
    "shell/ui/StationTreePanel.cpp": "makes the missing, empty user log",
    "platform/report/PdfFileJob.cpp": "the printer writes into memory, which replaces the file once whole",
    "sonde/ui/DepthGraphForm.cpp": "names the printer's PDF file, printed through PdfFileJob",
    "script/env/functions/FileDialogFunctions.cpp": "names the printer's PDF file, printed through PdfFileJob",
    "platform/report/ReportOutput.cpp": "names the printer's PDF file, printed through PdfFileJob",
}
QFILE = re.compile(r"\bQFile\s+(\w+)\s*[({]")
OPEN_WRITE = re.compile(r"\b(\w+)\.open\(([^;]*WriteOnly[^;]*)\)")
TEMP_OPEN = re.compile(r"\bQFile\([^;]*\)\.open\(([^;]*WriteOnly[^;]*)\)")
IMAGE_SAVE = re.compile(r"\.save\(\s*(?!&)[^,()]+(\([^()]*\))?[^,()]*,\s*\"")
PRINTER_FILE = re.compile(r"setOutputFileName\(")


def offences(path, text):
    found = []
    files = set(QFILE.findall(text))
    for number, line in enumerate(text.splitlines(), 1):
        if "QSaveFile" in line:
            found.append((number, "QSaveFile"))
        if "QIODevice::Truncate" in line:
            found.append((number, "a file truncated in place"))
        for name, mode in OPEN_WRITE.findall(line):
            if name in files and "Append" not in mode and "NewOnly" not in mode:
                found.append((number, "QFile %s written in place" % name))
        for mode in TEMP_OPEN.findall(line):
            if "Append" not in mode and "NewOnly" not in mode:
                found.append((number, "a QFile written in place"))
        if IMAGE_SAVE.search(line):
            found.append((number, "a picture saved in place"))
        if PRINTER_FILE.search(line):
            found.append((number, "a printer writing a file"))
    return found


def main(root):
    bad = []
    for folder, dirs, names in os.walk(root):
        rel = os.path.relpath(folder, root)
        if rel.split(os.sep)[0] in SKIPPED_TOP:
            dirs[:] = []
            continue
        for name in names:
            if not name.endswith((".cpp", ".h")):
                continue
            unit = os.path.normpath(os.path.join(rel, name)).replace(os.sep, "/")
            if unit in ALLOWED:
                continue
            with open(os.path.join(folder, name), encoding="utf-8", errors="replace") as source:
                for number, what in offences(unit, source.read()):
                    bad.append("%s:%d: %s; replace whole files through platform/files" % (unit, number, what))
    for line in sorted(bad):
        print(line)
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")))
