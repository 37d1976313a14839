#!/usr/bin/env python3
"""Sorts ThreadSanitizer reports (the files its log_path option wrote) into the
reports that count and the races that lie wholly inside libraries not built
with ThreadSanitizer.

Debian's Qt is not built with ThreadSanitizer: its atomics, its futex-based
mutexes and the lock of its event queue are invisible to it, so two accesses
that Qt's own code makes under its own locks look unordered. The C library's
internal locks and cpp-httplib are invisible the same way. Each access of a
race is judged by its innermost frame that is not the sanitizer's own (an
interceptor such as memcpy or free) nor the C++ runtime's (libstdc++ and
libgcc work on their caller's objects and lock through pthread calls that
ThreadSanitizer sees): that frame lies either in the project's code (its test
and program executables, Qt's inline header code compiled into them
included: a QString or QList of the project's is the project's) or in a shared
library. A race is put down to the libraries only when every access's
innermost frame lies in one of them; any other race counts, whatever frames
(a Qt event loop, a QThread's start) lie further out. An access whose stack
ThreadSanitizer could not restore counts as the project's. Every report that
is not a data race (a lock-order inversion, a use after free, a thread leak)
counts.

The project marks its own hand-overs through Qt's queue for ThreadSanitizer
(src/support/ThreadHandOver.h), so that what it posts and what the posted
work reads are ordered.

Usage: tsan_reports.py PATH...   (folders of report files, or report files)
Prints the reports that count and a summary line; exits 1 if any counts.
"""
import os
import re
import sys

# The module a frame lies in: "(Binary+0x1f2e)" or "(libQt6Core.so.6+0x1f2e)",
# possibly followed by " (BuildId: ...)".
MODULE = re.compile(r"\(([^()\s]+)\+0x[0-9a-f]+\)(?:\s+\(BuildId: [0-9a-f]+\))?\s*$")
FRAME = re.compile(r"^\s+#\d+ ")
ACCESS = re.compile(r"^  (Previous )?(atomic )?(read|write|Read|Write|Atomic read|Atomic write)\b")
# Frames passed over to find an access's own frame.
SANITIZER = re.compile(r"^lib[a-z]*san\.so")
CXX_RUNTIME = re.compile(r"^(libstdc\+\+|libgcc_s)\.so")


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
    """The frames of every access of a race report, innermost first (an
    access whose stack was not restored has none)."""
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


def module(frame):
    """The file name of the module a frame lies in ("" when not given)."""
    m = MODULE.search(frame)
    return os.path.basename(m.group(1)) if m else ""


def own_frame(stack):
    """The access's innermost frame past the sanitizer and the C++ runtime;
    None when the stack holds no other frame."""
    for frame in stack:
        name = module(frame)
        if not SANITIZER.match(name) and not CXX_RUNTIME.match(name):
            return frame
    return None


def in_library(frame):
    """Whether a frame lies in a shared library (Qt, cpp-httplib, the C
    library...): the project builds only executables and static libraries."""
    return frame is not None and ".so" in module(frame)


def rests_on_libraries(report):
    """Whether a report is a race whose every access lies inside libraries."""
    if "data race" not in report[0]:
        return False
    stacks = access_stacks(report)
    if len(stacks) < 2:
        return False
    return all(in_library(own_frame(s)) for s in stacks)


def files(paths):
    for path in paths:
        if os.path.isdir(path):
            for name in sorted(os.listdir(path)):
                yield os.path.join(path, name)
        else:
            yield path


def main(argv):
    if len(argv) < 2:
        sys.exit(__doc__)
    kept, library = [], 0
    for path in files(argv[1:]):
        with open(path, errors="replace") as f:
            for r in reports(f.read()):
                if rests_on_libraries(r):
                    library += 1
                else:
                    kept.append((path, r))
    for path, r in kept:
        print(f"=== {path}")
        print("\n".join(r))
    print(f"ThreadSanitizer: {len(kept)} report(s) that count, {library} lying inside Qt or other "
          f"libraries not built with ThreadSanitizer")
    return 1 if kept else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
