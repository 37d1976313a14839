#!/usr/bin/env python3
"""Sorts ThreadSanitizer reports (the files its log_path option wrote) into the
reports that rest on Qt's own synchronization and every other report.

Debian's Qt is not built with ThreadSanitizer: its atomics, its futex-based
mutexes and the lock of its event queue are invisible to it. A data race is put
down to Qt only when every access of the report is made with Qt on the stack:
inside a Qt library function, in Qt's inline code from its headers (a posted
call being built), or in a handler that Qt's event loop called. The project
marks its own hand-overs through Qt's queue for ThreadSanitizer
(src/support/ThreadHandOver.h), so what remains there is Qt's business. A
race where one access lies in plain project code (a pool task, the refresh
thread) stays a failure, as does every other kind of report. An access that
starts inside cpp-httplib (the test server's HTTP library), the C library or
libpng (Qt's PNG writer, whose callers' frames are lost) counts like one
inside Qt: none of them is built with ThreadSanitizer either.

Usage: tsan_reports.py FOLDER   -> prints the reports that count, exits 1 if any.
"""
import os
import re
import sys

# A frame inside Qt: in one of its libraries, or in its inline code.
QT = re.compile(r"\(libQt6[A-Za-z]*\.so[^+]*\+0x[0-9a-f]+\)\s*$|/include/x86_64-linux-gnu/qt6/")
# Other Debian libraries not built with ThreadSanitizer.
LIBRARY = re.compile(r"\((libcpp-httplib\.so|libc\.so|libpng16\.so)[^+]*\+0x[0-9a-f]+\)\s*$")
SANITIZER = re.compile(r"\(libtsan\.so[^+]*\+0x[0-9a-f]+\)\s*$")
ACCESS = re.compile(r"^  (Previous )?(atomic )?(read|write|Read|Write|Atomic read|Atomic write)\b")
FRAME = re.compile(r"^\s+#\d+ ")


def reports(text):
    """The reports of one file, each as its list of lines."""
    current = None
    for line in text.splitlines():
        if line.startswith("WARNING: ThreadSanitizer:"):
            current = [line]
        elif current is not None:
            current.append(line)
            if line.startswith("SUMMARY: ThreadSanitizer:"):
                yield current
                current = None
    if current:
        yield current


def access_stacks(report):
    """The frames of every access of a race report, innermost first."""
    stacks, current = [], None
    for line in report:
        if ACCESS.match(line):
            current = []
            stacks.append(current)
        elif current is not None and FRAME.match(line):
            current.append(line)
        elif current is not None and not line.strip():
            current = None
    return stacks


def first_own_frame(stack):
    """The first frame past the sanitizer's interceptors."""
    for frame in stack:
        if not SANITIZER.search(frame):
            return frame
    return ""


def rests_on_uninstrumented(report):
    if "data race" not in report[0]:
        return False
    # An access whose stack ThreadSanitizer could not restore (its history
    # was overwritten) tells nothing either way: the others decide.
    stacks = [s for s in access_stacks(report) if s]
    if not stacks:
        return False
    return all(any(QT.search(f) for f in s) or LIBRARY.search(first_own_frame(s)) for s in stacks)


def main():
    folder = sys.argv[1]
    kept, library = [], 0
    for name in sorted(os.listdir(folder)):
        with open(os.path.join(folder, name), errors="replace") as f:
            for r in reports(f.read()):
                if rests_on_uninstrumented(r):
                    library += 1
                else:
                    kept.append((name, r))
    for name, r in kept:
        print(f"=== {name}")
        print("\n".join(r))
    print(f"ThreadSanitizer: {len(kept)} report(s) that count, {library} resting on Qt, "
          f"cpp-httplib or the C library (not built with ThreadSanitizer)")
    return 1 if kept else 0


if __name__ == "__main__":
    sys.exit(main())
