#!/usr/bin/env python3
"""Sorts ThreadSanitizer reports (the files its log_path option wrote) into the
reports that count and the races that lie wholly inside libraries not built
with ThreadSanitizer.

Debian's Qt is not built with ThreadSanitizer: its atomics, its futex-based
mutexes and the lock of its event queue are invisible to it, so two accesses
that Qt orders with its own locks look unordered. The C library's internal
locks and cpp-httplib are invisible the same way.

Each access of a race is judged by its own frame: the innermost one that is
neither the sanitizer's (an interceptor such as memcpy or free) nor the C++
runtime's (libstdc++, libgcc and the standard headers work on their caller's
objects and lock through pthread calls that ThreadSanitizer sees). The access
is the libraries' when that frame lies
- in a shared library (Qt, cpp-httplib, the C library...: the project builds
  only executables and static libraries), unless the memory is a global of
  the project's executables (a library copying into it holds no lock of the
  project's);
- in Qt's inline code that is its own synchronization: queued calls and
  connections (qobjectdefs.h, qobjectdefs_impl.h and the connect templates
  of qobject.h: the call objects Qt builds, posts, runs and frees under its
  own locks, in a thread of its own at times) and the atomic
  reference counts of its shared data (qatomic*.h, qbasicatomic.h,
  qrefcount.h);
- in any other inline Qt code (QString, QList...) on memory of Qt's own: a
  global of a library, a heap block allocated with no project frame on the
  allocation's stack, or, where the report shows neither (a block freed
  since), memory another access touched with library frames only (the bytes
  of an answer Qt's network thread received, say);
- or it is an atomic access (a reference count), or the freeing once the
  count is down, of memory of a library's own (as above) or that a library
  frees in the other access: data the project shares with that library,
  unless the access's frame is a line of the project's own code (its
  source line shown: the symbolizer shows "<null>" where it lost Qt's
  inline frames).
Any other access is the project's, Qt's inline code on the project's objects
included (a QString or QList of the project's is the project's), whatever
frames (a Qt event loop, a QThread's start) lie further out. A race is put
down to the libraries only when every access is theirs. An access whose stack
ThreadSanitizer could not restore (its history was overwritten) tells nothing
either way: the accesses it restored decide, and a race with none restored
counts. A lock-order inversion is put down to the libraries when every lock
of its cycle is taken there (libdbus takes its own locks in an order of its
own); every other report (a use after free, a thread leak) counts.

The project marks its hand-overs through Qt's queue for ThreadSanitizer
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
HEAP_BLOCK = re.compile(r"^  Location is heap block .* allocated by ")
LOCKING = re.compile(r"^  Mutex M\d+ acquired here while holding mutex M\d+ ")
# An access that is itself the allocation, or the freeing, of its memory.
ALLOCATION = re.compile(r"^\s+#0 (malloc|calloc|realloc|operator new|posix_memalign|aligned_alloc)\b")
FREEING = re.compile(r"^\s+#0 (free|operator delete|realloc)\b")
# Frames passed over to find an access's own frame: the sanitizer's and the
# C++ runtime's (its library and its inline code).
SANITIZER = re.compile(r"^lib[a-z]*san\.so")
CXX_RUNTIME = re.compile(r"^(libstdc\+\+|libgcc_s)\.so")
CXX_HEADERS = re.compile(r" /usr/include/(x86_64-linux-gnu/)?c\+\+/")
# Qt's inline code, and of it Qt's own synchronization.
QT_HEADERS = re.compile(r" /usr/include/(x86_64-linux-gnu/)?qt6/")
QT_SYNC = re.compile(r" /usr/include/(x86_64-linux-gnu/)?qt6/QtCore/"
                     r"(qobjectdefs|qobjectdefs_impl|qatomic|qatomic_cxx11|qbasicatomic|qrefcount)\.h:"
                     r"|#\d+ (QObject::)?connect<.* /usr/include/(x86_64-linux-gnu/)?qt6/QtCore/qobject\.h:")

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


def stacks_after(report, heading, with_headings=False):
    """The frames under every line of the report that heading matches (with
    with_headings, pairs of that line and its frames)."""
    stacks, current = [], None
    for line in report:
        if heading.match(line):
            current = []
            stacks.append((line, current) if with_headings else current)
        elif current is not None and FRAME.match(line):
            current.append(line)
        elif current is not None and not line.strip():
            current = None
    return stacks


def access_stacks(report):
    """The frames of every access of a race report, innermost first (an
    access whose stack was not restored has none)."""
    return stacks_after(report, ACCESS)


def module(frame):
    """The file name of the module a frame lies in ("" when not given)."""
    m = MODULE.search(frame)
    return os.path.basename(m.group(1)) if m else ""


def passed_over(frame):
    name = module(frame)
    return bool(SANITIZER.match(name) or CXX_RUNTIME.match(name) or CXX_HEADERS.search(frame))


def own_frame(stack):
    """The access's innermost frame past the sanitizer and the C++ runtime;
    None when the stack holds no other frame."""
    for frame in stack:
        if not passed_over(frame):
            return frame
    return None


def in_library(frame):
    return ".so" in module(frame)


def libraries_only(stack):
    """Whether a stack holds library frames only (past the sanitizer's and the
    C++ runtime's): no project code was running."""
    frames = [f for f in stack if not passed_over(f)]
    return bool(frames) and all(in_library(f) or QT_HEADERS.search(f) for f in frames)


def made_by_libraries(report):
    """Whether the report's memory is the libraries' own: a global of a
    library, or a heap block allocated with no project frame on the
    allocation's stack (the block's, or the access that allocated it), or,
    where the report tells neither (a block freed since), memory touched by
    an access with library frames only. Globals and stacks of the project's
    executables are the project's."""
    for line in report:
        if line.startswith("  Location is global ") or line.startswith("  Location is stack "):
            return in_library(line)
    blocks = stacks_after(report, HEAP_BLOCK)
    allocation = blocks[0] if blocks and blocks[0] else None
    if allocation is None:
        allocation = next((s for s in access_stacks(report) if s and ALLOCATION.match(s[0])), None)
    if allocation is not None:
        return libraries_only(allocation)
    return any(libraries_only(s) for s in access_stacks(report))


def project_line(frame):
    """Whether a frame is the project's own code, shown with its source line:
    neither a library's nor Qt's inline code, nor a frame whose inline frames
    the symbolizer lost (shown "<null>")."""
    return (frame is not None and not in_library(frame) and not QT_HEADERS.search(frame)
            and "<null>" not in frame)


def project_global(report):
    """Whether the report's memory is a global of the project's executables:
    no library orders the accesses to it, whatever code makes them."""
    return any(line.startswith("  Location is global ") and not in_library(line) for line in report)


def libraries_access(stack, report):
    """Whether an access is the libraries' (see the module's description)."""
    frame = own_frame(stack)
    if frame is None:
        return False
    if in_library(frame):
        return not project_global(report)
    if QT_SYNC.search(frame):
        return True
    return bool(QT_HEADERS.search(frame)) and made_by_libraries(report)


def rests_on_libraries(report):
    """Whether a report is a race whose every access is the libraries', or a
    lock-order inversion whose every lock is taken inside libraries."""
    if "lock-order-inversion" in report[0]:
        locks = stacks_after(report, LOCKING)
        return bool(locks) and all(in_library(own_frame(s) or "") for s in locks)
    if "data race" not in report[0]:
        return False
    accesses = [(h, s) for h, s in stacks_after(report, ACCESS, with_headings=True) if s]
    # An atomic access to data the project shares with a library (made or
    # freed there) is that data's reference count; its freeing, the count
    # come down. Not when the access is a line of the project's own code: an
    # atomic of the project's written into memory a library made or reuses.
    shared = made_by_libraries(report) or any(
        FREEING.match(s[0]) and in_library(own_frame(s) or "") for h, s in accesses)
    return bool(accesses) and all(
        libraries_access(s, report)
        or (shared and not project_line(own_frame(s)) and ("tomic" in h or FREEING.match(s[0])))
        for h, s in accesses)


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
