#!/usr/bin/env python3
"""Sorts ThreadSanitizer reports (the files its log_path option wrote) into the
reports that count and the ones dismissed, each dismissed report under the
kind that dismisses it.

Debian's Qt is not built with ThreadSanitizer: its atomics, its futex-based
mutexes and the lock of its event queue are invisible to it, so two accesses
that Qt orders with its own locks look unordered. The C library's internal
locks and cpp-httplib are invisible the same way. The project's own
hand-overs are marked for ThreadSanitizer (src/support/ThreadHandOver.h: the
UI hand-over, the pool's queue, the HTTP client's thread hop, the refresh
thread's start and stop), so a value it hands over properly is reported by
nothing.

A data race touches the project when its memory was allocated by the
project's code (a global of the project's executables, or a heap block with
a frame of the project's code on its allocation's stack) or when either
access's stack holds a frame of the project's code (a frame of the
project's executables that is neither Qt's inline code, the C++ runtime's,
nor another header or source under /usr, googletest's say). A race that
touches the project counts unless it is one of the benign kinds of BENIGN
below, each listed with the reason it is benign; a race that touches
nothing of the project's lies wholly inside the libraries and is dismissed.
A lock-order inversion counts unless every lock of its cycle is taken inside
a library; every other report (a use after free, a thread leak...) counts.

The benign kinds tell whose the memory is by the allocation's stack. A
block that the project's code allocates, or Qt's or the C++ runtime's
inline code in the project's executables, is the project's. So is the
payload of a container (a QString, a QByteArray, a QList) that Qt's
compiled code allocates on a direct call from the project's code: the frame
just past Qt's and the C library's allocator frames (the container's own
functions and its array data's) is the project's. Qt's code builds no
frame pointer, so the project's frame that made the call is often lost and
the one that called it shows there instead. Any other block Qt's compiled
code allocates (its private objects, a payload that one of its own
functions made) is the library's memory, even when the project's code
called Qt further out. No benign kind takes in an access made on a line of
the project's own code, nor an access to the project's memory other than
its freeing inside a library.

An access is judged by its own frame: the innermost one that is neither the
sanitizer's (an interceptor such as memcpy or free) nor the C++ runtime's
(libstdc++, libgcc and the standard headers work on their caller's objects
and lock through pthread calls that ThreadSanitizer sees). An access whose
stack ThreadSanitizer could not restore (its history was overwritten) tells
nothing either way, unless a thread a library started made it (it is then
that library's code): the accesses it restored decide, and a race with none
restored counts.

A thread is the project's when it is the main thread, was started through
std::thread (the pool's workers, the refresh thread and the tests' threads),
or bears a name the project gives its threads ("Dravo ..."); any other
thread was started inside a library (the network access manager's thread,
Qt's D-Bus thread, Qt's image pool).

Limits: Qt's compiled code is not instrumented, so a race on a QString or
QByteArray member shows only through what the project's inline code does
around it (the copy's reference count, the freeing of the old payload); a
race both of whose accesses run inside Qt's compiled code on Qt's memory
cannot be told from Qt's own locked work and is dismissed.

Usage: tsan_reports.py PATH...   (folders of report files, or report files)
Prints the reports that count, the count of each dismissed kind and a
summary line; exits 1 if any report counts.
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
# realloc is an allocation here: the block it hands back is new to its caller.
FREEING = re.compile(r"^\s+#0 (free|operator delete)\b")
# Frames passed over to find an access's own frame: the sanitizer's and the
# C++ runtime's (its library and its inline code).
SANITIZER = re.compile(r"^lib[a-z]*san\.so")
CXX_RUNTIME = re.compile(r"^(libstdc\+\+|libgcc_s)\.so")
CXX_HEADERS = re.compile(r" /usr/include/(x86_64-linux-gnu/)?c\+\+/")
# Qt's inline code.
QT_HEADERS = re.compile(r" /usr/include/(x86_64-linux-gnu/)?qt6/")
# Frames of other headers and sources under /usr (googletest's, a header-only
# library's): not the project's code.
OTHER_SYSTEM_SOURCE = re.compile(r" /usr/(include|src|lib|share)/")
# Qt's allocator frames for a container's payload, out of line in Qt or inline
# in an executable: the array data's, and the container's own functions.
QT_ALLOCATOR = re.compile(r"^\s+#\d+ (QArrayData::|QTypedArrayData<|QArrayDataPointer<|QtPrivate::Q\w*ArrayOps<|"
                          r"QByteArray::|QString::|QList<)")
# The C library's allocator frames.
LIBC_ALLOCATOR = re.compile(r"^\s+#\d+ (malloc|calloc|realloc|reallocarray|strdup|strndup|__libc_\w*alloc)\b")
# Qt's reference counting inlined into the caller.
QT_COUNT = re.compile(r" /usr/include/(x86_64-linux-gnu/)?qt6/QtCore/(qatomic|qatomic_cxx11|qbasicatomic|qrefcount)\.h:")
ACCESS_THREAD = re.compile(r" by thread (T\d+)\b")
THREAD_CREATED = re.compile(r"^  Thread (T\d+)(?: '([^']*)')? \(tid=\d+, [a-z]+\) created by ")
STD_THREAD = re.compile(r"std::thread::_M_start_thread")
PROJECT_THREAD_NAME = re.compile(r"^Dravo\b")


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


def project_frame(frame):
    """Whether a frame is the project's code: in one of the project's
    executables, neither the sanitizer's, the C++ runtime's, Qt's inline code
    nor any other header or source under /usr (googletest's, say)."""
    return (bool(module(frame)) and not in_library(frame) and not passed_over(frame)
            and not QT_HEADERS.search(frame) and not OTHER_SYSTEM_SOURCE.search(frame))


def holds_project_frame(stack):
    return any(project_frame(f) for f in stack)


def allocator_frame(frame):
    """Whether a frame is Qt's or the C library's allocator frame: the array
    data's or a container's own function, in Qt or inline from Qt's headers;
    malloc and its kin in the C library."""
    name = module(frame)
    if name.startswith("libc.so"):
        return bool(LIBC_ALLOCATOR.match(frame))
    return (name.startswith("libQt6") or bool(QT_HEADERS.search(frame))) and bool(QT_ALLOCATOR.match(frame))


def allocation_caller(stack):
    """The frame of an allocation's stack just past the sanitizer's, the C++
    runtime's and the allocator frames: the code that asked for the block
    (or, its own frame lost, the code that called it)."""
    for frame in stack:
        if not passed_over(frame) and not allocator_frame(frame):
            return frame
    return None


def allocation_stack(report):
    """The stack of the allocation of the report's heap block: the block's
    own, or an access that is that allocation; None when the report shows
    neither."""
    blocks = stacks_after(report, HEAP_BLOCK)
    if blocks and blocks[0]:
        return blocks[0]
    return next((s for s in access_stacks(report) if s and ALLOCATION.match(s[0])), None)


def memory_owner(report):
    """Whose the report's memory is: "project", "library" or None when the
    report does not tell. A global or a stack is its module's. A heap block
    is the project's when the frame just past the allocator frames is the
    project's (a container's payload Qt allocates on the project's direct
    call), or when the allocation's own frame is not a library's (the
    project's code, Qt's or the C++ runtime's inline code in the project's
    executables); the library's otherwise (Qt allocating its private objects
    or a payload of its own making, whoever called it further out). Where
    the report shows no allocation (a block freed since), memory touched by
    an access with library frames only is the library's."""
    for line in report:
        if line.startswith("  Location is global ") or line.startswith("  Location is stack "):
            return "library" if in_library(line) else "project"
    allocation = allocation_stack(report)
    if allocation is not None:
        if project_frame(allocation_caller(allocation) or ""):
            return "project"
        return "library" if in_library(own_frame(allocation) or "") else "project"
    if any(libraries_only(s) for s in access_stacks(report)):
        return "library"
    return None


def made_by_libraries(report):
    return memory_owner(report) == "library"


def project_memory(report):
    return memory_owner(report) == "project"


def project_line(frame):
    """Whether a frame is the project's own code, shown with its source line:
    neither a library's nor Qt's inline code, nor a frame whose inline frames
    the symbolizer lost (shown "<null>")."""
    return (frame is not None and not in_library(frame) and not QT_HEADERS.search(frame)
            and "<null>" not in frame)


def thread_of(heading):
    """The thread an access heading names: "main" or "T<n>"."""
    m = ACCESS_THREAD.search(heading)
    return m.group(1) if m else "main"


def library_threads(report):
    """The threads of the report that a library started (see the module's
    description)."""
    result = set()
    for heading, stack in stacks_after(report, THREAD_CREATED, with_headings=True):
        m = THREAD_CREATED.match(heading)
        if PROJECT_THREAD_NAME.match(m.group(2) or ""):
            continue
        if any(STD_THREAD.search(f) for f in stack):
            continue
        result.add(m.group(1))
    return result


class Access:
    """One access of a race: its heading, its frames (innermost first), its
    own frame, its thread, and whether its stack was lost."""

    def __init__(self, heading, stack, thread):
        self.heading, self.stack, self.thread = heading, stack, thread
        self.frame = own_frame(stack)
        self.lost = not stack


class Race:
    """A data race's accesses and what its memory is. An access whose stack
    was not restored is kept only when a thread a library started made it:
    such a thread runs the library's code (the project registers none of its
    code to run on them), so the access is taken as the library's."""

    def __init__(self, report):
        self.report = report
        self.library_threads = library_threads(report)
        accesses = [Access(h, s, thread_of(h)) for h, s in stacks_after(report, ACCESS, with_headings=True)]
        self.restored = [a for a in accesses if not a.lost]
        self.accesses = [a for a in accesses if not a.lost or a.thread in self.library_threads]
        owner = memory_owner(report)
        self.libraries_memory = owner == "library" or (
            owner is None and any(a.lost for a in self.accesses))
        # Qt's compiled code made the block, on whoever's call (a payload made
        # on the project's call included).
        allocation = allocation_stack(report)
        self.made_by_library = self.libraries_memory or (
            allocation is not None and in_library(own_frame(allocation) or ""))

    def touches_project(self):
        """Its memory is the project's or was allocated under the project's
        code (a project frame on the allocation's stack), or either access's
        stack holds a project frame."""
        return (project_memory(self.report)
                or any(holds_project_frame(s) for s in stacks_after(self.report, HEAP_BLOCK))
                or any(holds_project_frame(a.stack) for a in self.accesses))


def is_freeing(access):
    return bool(access.stack) and bool(FREEING.match(access.stack[0]))


def is_allocation(access):
    return bool(access.stack) and bool(ALLOCATION.match(access.stack[0]))


def is_count(access):
    """Qt's reference counting inlined into the caller: an access whose own
    frame is in Qt's atomic headers, or an atomic one in the project's
    executables whose inline frames the symbolizer lost (not a line of the
    project's own code, nor a library's own atomic such as a condition
    variable's)."""
    if access.lost:
        return False
    if QT_COUNT.search(access.frame or ""):
        return True
    return "tomic" in access.heading and not in_library(access.frame or "") and not project_line(access.frame)


def in_library_code(access):
    """Whether a library's compiled code made the access."""
    return access.lost or in_library(access.frame or "")


def library_code(access):
    """Whether the access is made by a library's own code: its own frame in a
    shared library, or in Qt's inline code (a QString's, a QList's...)."""
    return in_library_code(access) or bool(QT_HEADERS.search(access.frame or ""))


def is_read(access):
    return bool(re.match(r"^  (Previous )?(atomic )?[Rr]ead\b", access.heading))


def reference_count(race):
    """One access is Qt's reference count on shared data (a QString's,
    a QByteArray's payload...), the other the freeing of that data or a
    library's own access to it, the data shared with a library (made by
    one, or freed by one); or Qt's compiled code frees data that another
    holder read through Qt's code, the memory not the project's."""
    counts = [a for a in race.accesses if is_count(a)]
    others = [a for a in race.accesses if not is_count(a)]
    freed_by_library = any(is_freeing(a) and in_library_code(a) for a in race.accesses)
    shared = race.libraries_memory or freed_by_library
    if counts:
        return shared and all(
            is_freeing(a) or (race.libraries_memory and in_library_code(a) and not is_allocation(a))
            for a in others)
    return (freed_by_library and not project_memory(race.report) and any(is_read(a) for a in race.accesses)
            and all(in_library_code(a) and (is_freeing(a) or is_read(a)) for a in race.accesses))


def library_thread_on_library_memory(race):
    """Memory a library's code made (on whoever's call), touched by a thread
    a library started running a library's code, and otherwise only by a
    library's code, by Qt's reference count or by its freeing."""
    return (race.made_by_library
            and any(a.thread in race.library_threads and library_code(a) for a in race.accesses)
            and all(library_code(a) or is_freeing(a) or is_count(a) for a in race.accesses))


# An access's own frame in a library, with no name: a function the library
# does not export.
UNNAMED_LIBRARY_FRAME = re.compile(r"^\s+#\d+ <null> <null> \(lib")


def library_internal_code(race):
    """Memory Qt's compiled code made, on whoever's call, every access being
    made by a function a library does not export (the project cannot call
    it: only the library's own code reaches it), or being the block's
    allocation or freeing inside a library."""
    return race.made_by_library and all(
        (a.frame is not None and in_library(a.frame) and bool(UNNAMED_LIBRARY_FRAME.match(a.frame)))
        or ((is_allocation(a) or is_freeing(a)) and in_library_code(a))
        for a in race.accesses)


def library_code_on_library_memory(race):
    """Memory a library made, every access made by a library's own compiled
    code (none of it Qt's inline code in the project's executables)."""
    return race.libraries_memory and all(in_library_code(a) for a in race.accesses)


# Qt's code that makes a queued call's event or a connection's slot object.
QT_CALL_OBJECT = re.compile(r"QMetaObject::invokeMethodImpl|\binvokeMethod<|QCoreApplication::postEvent|"
                            r"QObject::connect|\bconnect<|QMetaCallEvent::QMetaCallEvent")
# Qt's code that delivers, reads or frees such an object.
QT_CALL_DELIVERY = re.compile(r"QEvent::type|QEvent::~QEvent|QMetaCallEvent|qobjectdefs_impl\.h|"
                              r"sendPostedEvents|sendThroughApplicationEventFilters|QSlotObjectBase")


# Qt's inline code that calls a connection's slot object, and that destroys
# one (its impl's Destroy case), in the project's executables.
QT_SLOT_CALL = re.compile(r"^\s+#\d+ call\b.* /usr/include/(x86_64-linux-gnu/)?qt6/QtCore/qobjectdefs_impl\.h:")
QT_SLOT_DESTROY = re.compile(r"^\s+#\d+ impl\b.* /usr/include/(x86_64-linux-gnu/)?qt6/QtCore/qobjectdefs_impl\.h:")


def slot_call_reads_captures(race):
    """A connection's slot object freed by Qt's code that destroys it, every
    other access a read made by that slot's own call (the project's handler,
    called by Qt's slot call): the handler reads its own captures, which live
    in the slot object, since the read's address lies in the freed block."""
    def called_by_slot(access):
        if access.frame is None:
            return False
        caller = access.stack.index(access.frame) + 1
        return caller < len(access.stack) and bool(QT_SLOT_CALL.match(access.stack[caller]))

    frees = [a for a in race.accesses if is_freeing(a) and QT_SLOT_DESTROY.match(a.frame or "")]
    others = [a for a in race.accesses if a not in frees]
    return bool(frees) and bool(others) and all(is_read(a) and called_by_slot(a) for a in others)


def qt_call_object(race):
    """The memory is a queued call's event or a connection's slot object
    that Qt's own code made (out of line, or inline in the project's
    executables), and every access is Qt's making, delivering, reading or
    freeing of it: Qt hands the event over under its queue lock, and frees a
    slot object when its count, kept inside Qt, reaches zero. A slot object
    freed since shows no allocation: its freeing by Qt's code that destroys
    it, against the reads of its own handler's call, is the same kind (Qt
    holds a count on the slot object while it calls it)."""
    blocks = stacks_after(race.report, HEAP_BLOCK)
    allocation = blocks[0] if blocks and blocks[0] else next(
        (a.stack for a in race.accesses if is_allocation(a)), None)
    if not allocation:
        return slot_call_reads_captures(race)
    if not QT_CALL_OBJECT.search(own_frame(allocation) or ""):
        return False
    return all(is_allocation(a) or is_freeing(a) or QT_CALL_DELIVERY.search(a.frame or "")
               or in_library_code(a) for a in race.accesses)


# The benign kinds of races that touch the project: (name, why it is benign,
# test). A race is dismissed under the first kind it matches.
BENIGN = [
    ("reference count of shared data",
     "Qt's implicitly shared data (QString, QByteArray, QList payloads...) is freed by whichever holder "
     "brings its atomic count to zero; when that holder's decrement ran inside Qt's own code the "
     "sanitizer sees neither it nor its ordering, and another holder's increment, decrement or read "
     "of the data looks unordered with the freeing or with Qt's own access to the data",
     reference_count),
    ("Qt-internal thread on Qt-internal memory",
     "a thread Qt started (the network access manager's, D-Bus's, the image pool's) and memory Qt's code "
     "made, its own or a payload made on the project's call and handed to Qt (a request's URL or "
     "headers, a D-Bus message's arguments), handed between threads "
     "under Qt's own invisible locks; the project's threads only reach it through Qt's code or its "
     "reference counts, or free what Qt handed them",
     library_thread_on_library_memory),
    ("library code on library memory",
     "every access is a library's own compiled code on memory a library made: the library orders "
     "them with its own locks, whatever project code lies further out on the stacks",
     library_code_on_library_memory),
    ("Qt's unexported code on memory Qt made",
     "every access is made inside a function Qt does not export, which only Qt's own code calls (its "
     "posted-event lists, its network connections' buffers), on a block Qt's code made or grew "
     "during a call of the project's: Qt's code keeps no frame pointer, so the allocation's stack "
     "shows the project's frame however deep inside Qt the block was made; Qt orders those accesses "
     "with its own locks",
     library_internal_code),
    ("Qt's queued call or slot object",
     "a queued call's event or a connection's slot object that Qt made, read or freed by Qt's own "
     "delivery (an application-wide event filter of the project looking at its type included), or a "
     "slot object's handler reading its own captures before Qt's code destroys it on another thread: Qt "
     "hands the event to the receiving thread under its posted-event lock and frees a slot object "
     "when its count, held during each call, reaches zero inside its own code, orders the sanitizer "
     "cannot see",
     qt_call_object),
]


def verdict(report):
    """None when the report counts, otherwise the kind that dismisses it:
    "outside the project" or the name of one of BENIGN."""
    if "lock-order-inversion" in report[0]:
        locks = stacks_after(report, LOCKING)
        if locks and all(in_library(own_frame(s) or "") for s in locks):
            return "lock order inside a library"
        return None
    if "data race" not in report[0]:
        return None
    race = Race(report)
    if not race.restored:
        return None
    if not race.touches_project():
        return "outside the project"
    for name, _, test in BENIGN:
        if test(race):
            return name
    return None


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
    kept, dismissed = [], {}
    for path in files(argv[1:]):
        with open(path, errors="replace") as f:
            for r in reports(f.read()):
                kind = verdict(r)
                if kind is None:
                    kept.append((path, r))
                else:
                    dismissed[kind] = dismissed.get(kind, 0) + 1
    for path, r in kept:
        print(f"=== {path}")
        print("\n".join(r))
    for kind, n in sorted(dismissed.items(), key=lambda kv: -kv[1]):
        print(f"dismissed: {n} {kind}")
    print(f"ThreadSanitizer: {len(kept)} report(s) that count, {sum(dismissed.values())} dismissed")
    return 1 if kept else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
