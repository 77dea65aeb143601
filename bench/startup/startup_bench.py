#!/usr/bin/env python3
"""Start-up, memory and idle cost of the product against the floor program, side by side.

  startup_bench.py --product PATH --floor PATH --mapwatch PATH --page DIR --port P [--rounds N]

Both programs show the same local page, served here. Rounds alternate product and floor on one private
Xvfb display, each run in a session of its own as a desktop gives one: a fresh HOME, and a session bus on
which the accessibility bus is already running when the program starts (--bus shared and --no-a11y give
the older set-up, one bus for all runs whose first program starts the accessibility bus; --sample-ms reads
every process's memory during the start as a peak-memory harness does: see the README for what each of
these changes). Per run:
  window mapped   ms from exec to the X server mapping the program's top-level window
  load            ms from exec to the page's load beacon reaching the server
  first frame     ms from exec to the beacon of the second animation frame after load (the first frame
                  after load has been produced by then)
  UI / tree PSS   Pss of the program's process and of all its descendants, --settle s after that frame
  UI private      the program's process's own pages (Private_Clean + Private_Dirty), at the same time
  idle syscalls   system calls of the program's process (all threads) in --idle s without input, from
                  --quiet s after the memory sample (strace -c; "n/a" when strace is missing or may not
                  attach)
Printed: per metric the median over the warm rounds (round 1 is left out when there are 3 or more) and
the median of the per-round ratios product / floor. Where a peer browser is given (--peer, by default
`surf` when it is on PATH; --peer "" for none) it runs in the same rounds, after the floor, and the
ratios product / peer follow, with the goals against it and whether they are met. Only the python3
standard library is used.
"""
import argparse
import ctypes
import functools
import http.server
import os
import shutil
import signal
import socket
import statistics
import subprocess
import sys
import tempfile
import threading
import time

NS_PER_MS = 1_000_000


class Beacons:
    """Beacon arrival times on CLOCK_MONOTONIC, the clock of the exec time and of mapwatch."""

    def __init__(self):
        self.lock = threading.Lock()
        self.events = {}

    def reset(self):
        with self.lock:
            self.events = {}

    def add(self, name):
        with self.lock:
            self.events.setdefault(name, time.monotonic_ns())

    def get(self, name):
        with self.lock:
            return self.events.get(name)


class PageHandler(http.server.SimpleHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    beacons = None

    def log_message(self, *args):
        pass

    def end_headers(self):
        # Every run starts with an empty cache anyway (fresh HOME); this keeps revalidation out of it too.
        self.send_header("Cache-Control", "no-store")
        super().end_headers()

    def do_POST(self):
        length = int(self.headers.get("Content-Length") or 0)
        self.rfile.read(length)
        if self.path.startswith("/beacon/"):
            self.beacons.add(self.path[len("/beacon/"):])
        self.send_response(204)
        self.send_header("Content-Length", "0")
        self.end_headers()


class DualStackServer(http.server.ThreadingHTTPServer):
    """Listens on [::] with IPv4 mapped in, so "localhost" works whichever address the engine tries first."""
    address_family = socket.AF_INET6
    daemon_threads = True

    def server_bind(self):
        self.socket.setsockopt(socket.IPPROTO_IPV6, socket.IPV6_V6ONLY, 0)
        super().server_bind()


def serve(page_dir, port, beacons):
    handler = functools.partial(PageHandler, directory=page_dir)
    PageHandler.beacons = beacons
    try:
        server = DualStackServer(("::", port), handler)
    except OSError:
        http.server.ThreadingHTTPServer.daemon_threads = True
        server = http.server.ThreadingHTTPServer(("127.0.0.1", port), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


# ------------------------------------------------------------------------------------------ processes
def children_table():
    kids = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                text = f.read()
        except OSError:
            continue
        ppid = int(text[text.rfind(")") + 2:].split()[1])
        kids.setdefault(ppid, []).append(int(entry))
    return kids


def tree(root):
    kids, out, stack = children_table(), [root], [root]
    while stack:
        for child in kids.get(stack.pop(), []):
            out.append(child)
            stack.append(child)
    return out


def rollup_kib(pid, fields):
    total = 0
    try:
        with open(f"/proc/{pid}/smaps_rollup") as f:
            for line in f:
                name, _, rest = line.partition(":")
                if name in fields:
                    total += int(rest.split()[0])
    except (OSError, ValueError, IndexError):
        pass
    return total


def pss_kib(pid):
    return rollup_kib(pid, ("Pss",))


def private_kib(pid):
    # What the process alone holds: unlike PSS it does not change with how many other processes on the
    # machine map the same libraries, so it compares runs taken while other programs come and go.
    return rollup_kib(pid, ("Private_Clean", "Private_Dirty"))


def allow_any_tracer():
    # Under Yama's ptrace_scope 1 only ancestors may attach; the benchmark's strace is not one.
    try:
        ctypes.CDLL(None, use_errno=True).prctl(0x59616D61, ctypes.c_ulong(-1 & 0xFFFFFFFFFFFFFFFF), 0, 0, 0)
    except (OSError, AttributeError):
        pass


def count_syscalls(pid, seconds, out_path):
    if not shutil.which("strace"):
        return None
    tracer = subprocess.Popen(["strace", "-c", "-f", "-q", "-o", out_path, "-p", str(pid)],
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    time.sleep(seconds)
    tracer.send_signal(signal.SIGINT)
    try:
        tracer.wait(10)
    except subprocess.TimeoutExpired:
        tracer.kill()
        return None
    try:
        with open(out_path) as f:
            for line in f:
                fields = line.split()
                if fields and fields[-1] == "total":
                    return int(fields[3] if len(fields) >= 5 else fields[2])
    except (OSError, ValueError, IndexError):
        pass
    return None


def stop(process):
    pids = tree(process.pid)
    try:
        process.terminate()
        process.wait(3)
    except subprocess.TimeoutExpired:
        pass
    for pid in pids:
        try:
            os.kill(pid, signal.SIGKILL)
        except OSError:
            pass
    try:
        process.wait(5)
    except subprocess.TimeoutExpired:
        pass


# ------------------------------------------------------------------------------------------ session
def run_environment(home, display):
    """A fresh session for one run: its own HOME and XDG directories under `home`, nothing else inherited."""
    env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "LANG": "C.UTF-8", "HOME": home,
           "DISPLAY": display, "GDK_BACKEND": "x11",
           "XDG_CONFIG_HOME": f"{home}/c", "XDG_DATA_HOME": f"{home}/d", "XDG_CACHE_HOME": f"{home}/k"}
    runtime = os.path.join(home, "r")
    os.mkdir(runtime, 0o700)
    env["XDG_RUNTIME_DIR"] = runtime
    return env


def start_session_bus(env, accessibility=True):
    """A session bus of the run's own, outside the measured tree, as a desktop session has one before any
    program starts; with `accessibility`, its accessibility bus is running too (asked for its address, as
    the desktop's does at login), so no program pays for starting it. Sets DBUS_SESSION_BUS_ADDRESS in
    `env`; returns the bus (None without dbus-daemon)."""
    if not shutil.which("dbus-daemon"):
        return None
    bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1"], env=env,
                           stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    env["DBUS_SESSION_BUS_ADDRESS"] = bus.stdout.readline().strip()
    if accessibility and shutil.which("dbus-send"):
        subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus",
                        "org.a11y.Bus.GetAddress"], env=env, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=10)
    return bus


def stop_session_bus(bus):
    if bus:
        stop_helpers([bus])


def stop_helpers(helpers):
    for helper in reversed(helpers):
        for pid in tree(helper.pid)[1:]:  # what a bus started on demand
            try:
                os.kill(pid, signal.SIGTERM)
            except OSError:
                pass
        helper.terminate()
        try:
            helper.wait(5)
        except subprocess.TimeoutExpired:
            helper.kill()
            helper.wait()


def watch_maps(mapwatch, display):
    """Starts mapwatch on the display; returns the list it fills with (CLOCK_MONOTONIC ns, pid) of every
    top-level window of at least 100x100 mapped, and the watcher."""
    watcher = subprocess.Popen([mapwatch], stdout=subprocess.PIPE, text=True,
                               env=dict(os.environ, DISPLAY=display))
    if watcher.stdout.readline().strip() != "ready":
        watcher.kill()
        sys.exit("bench: mapwatch did not start")
    maps = []

    def read_maps():
        for line in watcher.stdout:
            t, pid, width, height = (int(x) for x in line.split())
            if width >= 100 and height >= 100:
                maps.append((t, pid))

    threading.Thread(target=read_maps, daemon=True).start()
    return maps, watcher


# ------------------------------------------------------------------------------------------ one run
def wait_for(predicate, deadline, between=None):
    while time.monotonic() < deadline:
        value = predicate()
        if value is not None:
            return value
        if between:
            between()
        time.sleep(0.005)
    return None


def memory_sampler(root, period_ms):
    """With a period, reads smaps_rollup of every process of the tree each period while the programs start,
    as a harness that follows peak memory does (--sample-ms, to reproduce one; the README has what it
    changed). None without a period."""
    if not period_ms:
        return None
    last = [0]

    def sample():
        now = time.monotonic_ns()
        if now - last[0] >= period_ms * NS_PER_MS:
            last[0] = now
            for pid in tree(root):
                pss_kib(pid)

    return sample


def run_once(name, command, ctx, beacons, maps):
    home = tempfile.mkdtemp(prefix="vb.", dir=ctx["tmp"])
    env = run_environment(home, ctx["display"])
    bus = start_session_bus(env, ctx["a11y"]) if ctx["bus"] == "run" else None
    if ctx["bus"] == "shared":
        env["DBUS_SESSION_BUS_ADDRESS"] = ctx["shared_bus"]
    beacons.reset()
    maps.clear()
    log = open(os.path.join(home, "log"), "w")
    time.sleep(0.3)  # the bus and its accessibility bus are up and idle before the clock starts
    t0 = time.monotonic_ns()
    process = subprocess.Popen(command, env=env, stdout=log, stderr=subprocess.STDOUT,
                               preexec_fn=allow_any_tracer, start_new_session=True)
    result = {"name": name}
    try:
        deadline = time.monotonic() + ctx["timeout"]

        def mapped():
            pids = set(tree(process.pid))
            return next((t for t, pid in list(maps) if pid in pids), None)

        sampler = memory_sampler(process.pid, ctx["sample_ms"])
        t_map = wait_for(mapped, deadline, sampler)
        t_raf2 = wait_for(lambda: beacons.get(ctx["frame_beacon"]), deadline, sampler)
        if t_map is None or t_raf2 is None:
            log.flush()
            with open(os.path.join(home, "log")) as f:
                tail = f.read()[-2000:]
            raise RuntimeError(f"{name}: no {'window' if t_map is None else 'page load'} within "
                               f"{ctx['timeout']} s; its output:\n{tail}")
        result["map"] = (t_map - t0) / NS_PER_MS
        result["load"] = (beacons.get("load") - t0) / NS_PER_MS
        result["frame"] = (t_raf2 - t0) / NS_PER_MS
        time.sleep(max(0.0, ctx["settle"] - (time.monotonic_ns() - t_raf2) / 1e9))
        result["ui_pss"] = pss_kib(process.pid) / 1024
        result["ui_private"] = private_kib(process.pid) / 1024
        result["tree_pss"] = sum(pss_kib(pid) for pid in tree(process.pid)) / 1024
        result["procs"] = len(tree(process.pid))
        time.sleep(ctx["quiet"])
        result["syscalls"] = count_syscalls(process.pid, ctx["idle"], os.path.join(home, "strace"))
    finally:
        stop(process)
        stop_session_bus(bus)
        log.close()
        shutil.rmtree(home, ignore_errors=True)
    return result


# ------------------------------------------------------------------------------------------ report
METRICS = [("map", "window mapped (ms from exec)", "%.0f"), ("load", "load (ms)", "%.0f"),
           ("frame", "first frame (ms)", "%.0f"), ("ui_pss", "UI PSS (MiB)", "%.1f"),
           ("ui_private", "UI private memory (MiB)", "%.1f"),
           ("tree_pss", "tree PSS (MiB)", "%.1f"), ("procs", "processes in tree", "%.0f"),
           ("syscalls", "UI idle syscalls / 10 s", "%.0f")]


# Goals for the product against the peer browser (ratio product / peer at most this), printed in the
# verdict only: a benchmark on a shared machine informs, it does not fail a build.
PEER_GOALS = [("ui_pss", 1.0), ("map", 0.8), ("load", 1.0), ("frame", 0.6), ("tree_pss", 0.8)]


def cell(values, fmt):
    return f"{fmt % statistics.median(values)} [{fmt % min(values)}-{fmt % max(values)}]" if values else "n/a"


def ratio_of(results, warm, key, a, b):
    ratios = []
    for r in warm:
        x, y = results[r][a].get(key), results[r][b].get(key)
        if x is not None and y:
            ratios.append(x / y)
    return statistics.median(ratios) if ratios else None


def report(results, names, rounds, idle):
    """names: the product, the floor, then the peer if there is one."""
    warm = [r for r in range(rounds) if r > 0] if rounds >= 3 else list(range(rounds))
    peer = names[2] if len(names) > 2 else None
    print(f"\n{len(warm)} warm round(s) of {rounds}; cells: median [min-max] of the warm rounds; "
          f"ratio: median of per-round {names[0]} / {names[1]}" + (f" and {names[0]} / {peer}" if peer else "")
          + "\n")
    print("| metric | " + " | ".join(names) + " | ratio |" + (f" ratio to {peer} |" if peer else ""))
    print("|---|" + "---|" * (len(names) + 1 + (1 if peer else 0)))
    peer_ratios = {}
    for key, label, fmt in METRICS:
        if key == "syscalls":
            label = f"UI idle syscalls / {idle:g} s"
        cells = [cell([results[r][n][key] for r in warm if results[r][n].get(key) is not None], fmt) for n in names]
        row = f"| {label} | " + " | ".join(cells)
        floor_ratio = ratio_of(results, warm, key, names[0], names[1])
        row += f" | {floor_ratio:.2f}x |" if floor_ratio is not None else " | n/a |"
        if peer:
            peer_ratios[key] = ratio_of(results, warm, key, names[0], peer)
            row += f" {peer_ratios[key]:.2f}x |" if peer_ratios[key] is not None else " n/a |"
        print(row)
    if not peer:
        return
    labels = {key: label for key, label, _ in METRICS}
    print(f"\nverdict against {peer} (goal: ratio at most):")
    for key, goal in PEER_GOALS:
        value = peer_ratios.get(key)
        state = "n/a" if value is None else ("met" if value <= goal else "not met")
        shown = "n/a" if value is None else f"{value:.2f}x"
        print(f"  {labels[key]:32} {shown:>7}  goal <= {goal:.1f}x  {state}")


def start_xvfb():
    read_end, write_end = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1920x1080x24",
                             "-nolisten", "tcp", "-noreset"], pass_fds=(write_end,),
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    with os.fdopen(read_end) as f:
        number = f.readline().strip()
    if not number:
        sys.exit("startup_bench: Xvfb did not start")
    return xvfb, ":" + number


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--product", required=True)
    parser.add_argument("--floor", required=True)
    parser.add_argument("--mapwatch", required=True)
    parser.add_argument("--page", required=True)
    parser.add_argument("--port", type=int, required=True)
    parser.add_argument("--peer", default=None, help="a browser to compare with (default: surf when on PATH)")
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--settle", type=float, default=5.0)
    parser.add_argument("--quiet", type=float, default=5.0)
    parser.add_argument("--idle", type=float, default=10.0)
    parser.add_argument("--timeout", type=float, default=60.0)
    parser.add_argument("--bus", choices=["run", "shared"], default="run",
                        help="a session bus per run, as each desktop session has its own (default), or one "
                        "for the whole benchmark")
    parser.add_argument("--no-a11y", dest="a11y", action="store_false",
                        help="no accessibility bus before a start: the first program to ask starts it")
    parser.add_argument("--frame-beacon", default="raf2",
                        help="the beacon of the first frame after load (another page may name it otherwise)")
    parser.add_argument("--sample-ms", type=int, default=0,
                        help="read every process's smaps_rollup this often while the programs start")
    args = parser.parse_args()

    url = f"http://localhost:{args.port}/"
    names = ["vantrel", "floor"]
    commands = {"vantrel": [args.product], "floor": [args.floor, url]}
    peer = shutil.which(args.peer if args.peer is not None else "surf") if args.peer != "" else None
    if peer:
        name = os.path.basename(peer)
        names.append(name)
        commands[name] = [peer, url]
    elif args.peer != "":
        print(f"startup_bench: no comparison with a peer browser: {args.peer or 'surf'} is not installed "
              f"(apt-get install surf)", flush=True)
    beacons = Beacons()
    try:
        server = serve(os.path.abspath(args.page), args.port, beacons)
    except OSError as error:
        sys.exit(f"startup_bench: cannot serve the page on port {args.port}: {error}")
    tmp = tempfile.mkdtemp(prefix="vbench.")  # short: the engine's sandbox puts sockets under HOME
    xvfb, display = start_xvfb()
    helpers = [xvfb]
    try:
        ctx = {"display": display, "tmp": tmp, "settle": args.settle, "quiet": args.quiet, "idle": args.idle,
               "timeout": args.timeout, "bus": args.bus, "a11y": args.a11y, "sample_ms": args.sample_ms,
               "frame_beacon": args.frame_beacon}
        if args.bus == "shared":
            # One bus for every run; the accessibility bus it starts on demand (at the first run) keeps
            # its socket under HOME: a private one.
            bus_env = dict(os.environ, DISPLAY=display, HOME=tmp, XDG_RUNTIME_DIR=tmp)
            bus = start_session_bus(bus_env, args.a11y)
            if bus:
                helpers.append(bus)
                ctx["shared_bus"] = bus_env["DBUS_SESSION_BUS_ADDRESS"]
            else:
                ctx["bus"] = "none"
        maps, watcher = watch_maps(args.mapwatch, display)
        helpers.append(watcher)
        print(f"startup_bench: {args.rounds} rounds on {display}, page {url}; session bus per "
              f"{'run' if args.bus == 'run' else 'benchmark'}, accessibility bus "
              f"{'running before each start' if args.a11y else 'started on demand'}"
              + (f", memory sampled every {args.sample_ms} ms during start" if args.sample_ms else "")
              + f"; load average {os.getloadavg()[0]:.2f}", flush=True)
        results = []
        for r in range(args.rounds):
            row = {}
            for name in names:
                row[name] = run_once(name, commands[name], ctx, beacons, maps)
                shown = row[name]
                print(f"  round {r + 1} {name:8} map {shown['map']:6.0f} ms  load {shown['load']:6.0f} ms  "
                      f"frame {shown['frame']:6.0f} ms  UI {shown['ui_pss']:6.1f} MiB  "
                      f"tree {shown['tree_pss']:6.1f} MiB  syscalls {shown['syscalls']}", flush=True)
                time.sleep(1)
            results.append(row)
        report(results, names, args.rounds, args.idle)
        print(f"load average at the end {os.getloadavg()[0]:.2f}")
    finally:
        server.shutdown()
        stop_helpers(helpers)
        shutil.rmtree(tmp, ignore_errors=True)


if __name__ == "__main__":
    main()
