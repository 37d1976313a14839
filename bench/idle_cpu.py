#!/usr/bin/env python3
"""Runs the screenshot walk to device 104's conversation list and reads the
CPU the program uses there while idle, from outside, the way a system monitor
reads it: the process's user and system time in /proc/<pid>/stat when the
idle time begins and SECONDS later.

usage: idle_cpu.py WALK_PROGRAM HOST SECONDS [WRAPPER...]

WALK_PROGRAM is dravo-screenshots; HOST the loopback address of a running
test server on port 9000; WRAPPER a command the walk runs under (xvfb-run -a).
Prints the walk's own "key value" lines (start-up time, resident memory)
and "cpu_idle_pct P". Exit status 1 when the walk did not reach the list."""
import os
import re
import subprocess
import sys
import tempfile
import time


def cpu_ticks(pid):
    """User plus system time of the process (all its threads), in clock ticks."""
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read()
    # Fields after the command name, which may hold blanks: utime is the 14th
    # field of the line, stime the 15th.
    after = fields[fields.rindex(")") + 2:].split()
    return int(after[11]) + int(after[12])


def main(argv):
    if len(argv) < 4:
        sys.exit(__doc__)
    walk, host, seconds, wrapper = argv[1], argv[2], int(argv[3]), argv[4:]
    with tempfile.TemporaryDirectory() as work:
        ready = os.path.join(work, "ready")
        env = dict(os.environ, DRAVO_MESURE_SECONDES=str(seconds + 5), DRAVO_MESURE_PRET=ready)
        out = open(os.path.join(work, "out"), "w+")
        child = subprocess.Popen(wrapper + [walk, os.path.join(work, "pictures"), "-ip", host], env=env,
                                 stdout=out, stderr=subprocess.DEVNULL)
        pid = None
        deadline = time.time() + 180
        while pid is None and child.poll() is None and time.time() < deadline:
            try:
                with open(ready) as f:
                    text = f.read().strip()
                if text:
                    pid = int(text)
            except (OSError, ValueError):
                pass
            time.sleep(0.1)
        if pid is None:
            child.kill()
            child.wait()
            print("idle_cpu.py: the walk did not reach the conversation list", file=sys.stderr)
            return 1
        ticks = os.sysconf("SC_CLK_TCK")
        c0, t0 = cpu_ticks(pid), time.monotonic()
        time.sleep(seconds)
        c1, t1 = cpu_ticks(pid), time.monotonic()
        child.wait()
        out.seek(0)
        for line in out:
            if re.match(r"^[a-z_]+ [0-9.]+$", line):
                print(line.strip())
        print(f"cpu_idle_pct {100.0 * (c1 - c0) / ticks / (t1 - t0):.3f}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
