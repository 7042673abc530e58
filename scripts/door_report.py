#!/usr/bin/env python3
"""What a sysop feels of the real door: time from start to the version line (pauses excluded),
CPU used while it waits at a pause prompt and at a menu, and memory: what one more node costs (its
private pages), what 64 nodes at the menu take together (the sum of their proportional sizes), and
the peak resident size. Runs build/bin/vellora (or $VELLORA_BIN) under a pseudo-terminal with a
local logon in a scratch folder ($VELLORA_BENCH_NODES nodes at once for the sum, 64 by default)."""
import os
import pty
import select
import shutil
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
# VELLORA_BIN points the report at another build's door.
BIN = os.path.abspath(os.environ.get("VELLORA_BIN") or os.path.join(ROOT, "build", "bin", "vellora"))
TICK = os.sysconf("SC_CLK_TCK")


def cpu_seconds(pid):
    # The scheduler's own count, in nanoseconds: clock ticks are too coarse for an idle door.
    try:
        with open(f"/proc/{pid}/schedstat") as f:
            return int(f.read().split()[0]) / 1e9
    except OSError:
        with open(f"/proc/{pid}/stat") as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / TICK


def peak_kb(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    return 0


def resident_kb(pid):
    """Resident kB now: pages of the program and its files, and heap and stack."""
    got = {}
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            key = line.split(":")[0]
            if key in ("RssFile", "RssAnon"):
                got[key] = int(line.split()[1])
    return got.get("RssFile", 0), got.get("RssAnon", 0)


def node_cost_kb(pid):
    """What this node keeps to itself (private pages, clean and dirty) and its proportional share
    of every page, shared ones split among the processes that map them (Pss)."""
    got = {}
    with open(f"/proc/{pid}/smaps_rollup") as f:
        for line in f:
            parts = line.split()
            if len(parts) >= 2 and parts[0].endswith(":"):
                got[parts[0][:-1]] = int(parts[1]) if parts[1].isdigit() else 0
    return got.get("Private_Clean", 0) + got.get("Private_Dirty", 0), got.get("Pss", 0)


def wakeups(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("voluntary_ctxt_switches:"):
                return int(line.split()[1])
    return 0


def idle(pid, fd, seconds):
    """CPU share and wake-ups a second while the door waits, draining what it draws."""
    cpu0, wake0, t0 = cpu_seconds(pid), wakeups(pid), time.monotonic()
    end = t0 + seconds
    while time.monotonic() < end:
        r, _, _ = select.select([fd], [], [], 0.2)
        if r:
            try:
                os.read(fd, 65536)
            except OSError:
                break
    elapsed = time.monotonic() - t0
    return 100.0 * (cpu_seconds(pid) - cpu0) / elapsed, (wakeups(pid) - wake0) / elapsed


def read_until(fd, marker, timeout):
    data = b""
    end = time.monotonic() + timeout
    while marker not in data and time.monotonic() < end:
        r, _, _ = select.select([fd], [], [], 0.05)
        if r:
            try:
                data += os.read(fd, 65536)
            except OSError:
                break
    return data


def make_work():
    work = tempfile.mkdtemp(prefix="vellora-bench-")
    with open(os.path.join(work, "door.cfg"), "w") as f:
        f.write(f"GAP\r\n{work}/\r\nBench Board\r\nSysop\r\n0\r\n")
    return work


def start_door(work, name):
    """A local logon of `name`: the door's pid and terminal, and the times to the name prompt and
    from the name to the version line."""
    pid, fd = pty.fork()
    if pid == 0:
        os.chdir(work)
        os.environ["TERM"] = "xterm-256color"
        os.execv(BIN, [BIN, "door.cfg", "/L", "--seed=1"])
    start = time.monotonic()
    read_until(fd, b"name", 5)
    asked = time.monotonic()
    os.write(fd, name + b"\r")
    if b"v1.4" not in read_until(fd, b"v1.4", 5):
        os.kill(pid, 9)
        os.waitpid(pid, 0)
        shutil.rmtree(work, ignore_errors=True)
        sys.exit(f"{BIN} did not show the door's version line within 5 s: no figures")
    return pid, fd, (asked - start) + (time.monotonic() - asked)


def end_door(pid, fd):
    os.write(fd, b"\x1b[20~")  # F9
    read_until(fd, b"\x00never", 4)
    os.waitpid(pid, 0)
    os.close(fd)


def nodes_at_the_menu(count):
    """`count` doors at the main menu at once on one data folder, as a board's nodes: the median
    of what each keeps to itself, and the sum of their proportional sizes."""
    work = make_work()
    doors = []
    try:
        for n in range(count):
            pid, fd, _ = start_door(work, b"Bench %d" % (n + 1))
            doors.append((pid, fd))
            os.write(fd, b"\r")
            read_until(fd, b"Quit", 5)
        costs = [node_cost_kb(pid) for pid, _ in doors]
    finally:
        for pid, fd in doors:
            end_door(pid, fd)
        shutil.rmtree(work, ignore_errors=True)
    private = sorted(c[0] for c in costs)
    return private[len(private) // 2], sum(c[1] for c in costs)


def run_once(wait_seconds):
    work = make_work()
    pid, fd, startup = start_door(work, b"Bench")
    startup_ms = startup * 1000
    pause_cpu, _ = idle(pid, fd, wait_seconds)
    os.write(fd, b"\r")  # on to the main menu, which waits for a key
    read_until(fd, b"Quit", 5)
    menu_cpu, menu_wakeups = idle(pid, fd, wait_seconds)
    peak = peak_kb(pid)
    files, anon = resident_kb(pid)
    end_door(pid, fd)
    shutil.rmtree(work, ignore_errors=True)
    return startup_ms, pause_cpu, peak, menu_cpu, menu_wakeups, files, anon


def main():
    if not os.path.exists(BIN):
        sys.exit(f"{BIN} is missing: run make first")
    if not os.path.isfile(BIN) or not os.access(BIN, os.X_OK):
        sys.exit(f"{BIN} is not a program: VELLORA_BIN names the door itself, such as build/bin/vellora")
    wait = float(os.environ.get("VELLORA_BENCH_WAIT", "10"))
    runs = [run_once(wait) for _ in range(3)]
    startups = sorted(r[0] for r in runs)
    cpus = sorted(r[1] for r in runs)
    peaks = sorted(r[2] for r in runs)
    menus = sorted(r[3] for r in runs)
    wakes = sorted(r[4] for r in runs)
    files = sorted(r[5] for r in runs)
    anons = sorted(r[6] for r in runs)
    print("| measure (median of 3) | value | goal |")
    print("|---|---|---|")
    print(f"| start to the version line, the name typed at once | {startups[1]:.1f} ms | under 30 ms |")
    print(f"| CPU at the animated pause prompt, {wait:.0f} s | {cpus[1]:.4f} % of one core | under 0.2 % |")
    print(f"| CPU waiting for a menu key, {wait:.0f} s | {menus[1]:.4f} % of one core | under 0.02 % |")
    print(f"| wake-ups a second waiting for a menu key | {wakes[1]:.2f} | at most 2 |")
    count = int(os.environ.get("VELLORA_BENCH_NODES", "64"))
    private, pss = nodes_at_the_menu(count)
    print(f"| memory one more node costs: its private pages, at the menu | {private:.0f} kB | about 200 kB |")
    print(f"| memory of {count} nodes at the menu: the sum of their proportional sizes (Pss) | "
          f"{pss / 1024:.1f} MB | {14.5 * count / 64:.1f} MB |")
    # The peak resident size counts every page of the shared libraries the door touches, which every
    # node (and every other program) shares: it is not what a node costs.
    print(f"| peak resident size (VmHWM), shared library pages included | {peaks[1] / 1024:.2f} MB | |")
    print(f"| resident at the menu: program and files / heap and stack | {files[1] / 1024:.2f} MB / "
          f"{anons[1] / 1024:.2f} MB | |")


if __name__ == "__main__":
    main()
