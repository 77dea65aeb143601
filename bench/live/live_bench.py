#!/usr/bin/env python3
"""What a dashboard that keeps updating itself costs, the product against a peer browser, side by side.

  live_bench.py --product PATH --mapwatch PATH --page DIR --port P [--peer surf] [--rounds N] [--duration S]

The page (DIR, served here with its figures at /data.json and four pictures at /picture/N.png) renders its
table anew every second, redraws a canvas chart every 3 s, fetches its figures every 5 s and swaps a
picture every 2 s. Rounds alternate the product and the peer on one private Xvfb display, each run with a
fresh HOME and a session bus of its own on which the accessibility bus already runs, as on a desktop. Both
windows are 1280x820 (the peer's is resized to the product's size once mapped). From --settle s after the
page's first frame, for --duration s, the benchmark clicks into the page's filter field, types into it,
clears it and scrolls the table every --input-every s, the same steps for both. Per run:
  UI CPU        % of one core used by the program's own process (utime + stime), over the duration
  tree CPU      the same for the program and all its descendants
  UI faults     page faults per second of the program's own process (each costs a fault into the kernel)
  UI PSS        Pss of the program's process at the start and at the end of the duration, and the change
Printed: per metric the median [min-max] over the rounds and the median of the per-round ratios product /
peer, then the goals: the UI process under 5% of a core, the whole tree's CPU at most 1.2x the peer's (as
before the window's drawing buffers were kept between frames). Only the
python3 standard library is used (and xdotool for the input).
"""
import argparse
import functools
import json
import os
import shutil
import statistics
import struct
import subprocess
import sys
import tempfile
import threading
import time
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "startup"))
import startup_bench as common  # noqa: E402  (its server, process tree, memory, display and bus helpers)

WIDTH, HEIGHT = 1280, 820
UI_CPU_GOAL = 5.0  # % of one core
# The whole tree is to cost no more than it did before the window's drawing buffers were kept between
# frames: then its CPU was 1.18x surf's on this page (the README has the run). A ratio, not a percentage,
# so that the machine's speed and load weigh on both sides.
TREE_CPU_GOAL = 1.2


def png(width, height, shade):
    """A picture that compresses about as well as a photograph's noise does, drawn here with zlib."""
    raw = bytearray()
    for y in range(height):
        raw.append(0)
        for x in range(width):
            raw.extend(((x * (shade + 1) + y) % 256, (y * 3 + shade * 60) % 256, (x ^ y) % 256))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(raw), 6)) + \
        chunk(b"IEND", b"")


PICTURES = [png(280, 200, shade) for shade in range(4)]


class LiveHandler(common.PageHandler):
    def do_GET(self):
        if self.path.startswith("/picture/") and self.path[9:10].isdigit() and int(self.path[9]) < 4:
            body, kind = PICTURES[int(self.path[9])], "image/png"
        elif self.path.split("?")[0] == "/data.json":
            t = int(time.time())
            body = json.dumps({"open": 240 + t % 17, "review": 61 + t % 5, "blocked": 9 + t % 3,
                               "done": 132 + t % 11}).encode()
            kind = "application/json"
        else:
            return super().do_GET()
        self.send_response(200)
        self.send_header("Content-Type", kind)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)


def serve(page_dir, port, beacons):
    LiveHandler.beacons = beacons
    handler = functools.partial(LiveHandler, directory=page_dir)
    server = common.DualStackServer(("::", port), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def cpu_ticks(pids):
    total = 0
    for pid in pids:
        try:
            with open(f"/proc/{pid}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
            total += int(fields[11]) + int(fields[12])
        except (OSError, IndexError, ValueError):
            pass
    return total


def faults(pid):
    try:
        with open(f"/proc/{pid}/stat") as f:
            return int(f.read().rsplit(")", 1)[1].split()[7])
    except (OSError, IndexError, ValueError):
        return 0


def xdotool(display, *args):
    subprocess.run(["xdotool", *args], env=dict(os.environ, DISPLAY=display), stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, timeout=20)


def window_of(display, pid):
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid)],
                           env=dict(os.environ, DISPLAY=display), capture_output=True, text=True, timeout=10)
    ids = found.stdout.split()
    return ids[-1] if ids else None


def interact(display, window):
    """Click into the filter field at the bottom edge, type, clear, scroll the table down and back up."""
    xdotool(display, "mousemove", "--window", window, "120", str(HEIGHT - 20), "click", "1")
    xdotool(display, "type", "--delay", "120", "plan 1")
    time.sleep(1)
    xdotool(display, "key", "--delay", "120", *["BackSpace"] * 6)
    xdotool(display, "mousemove", "--window", window, str(WIDTH // 2), str(HEIGHT // 2))
    xdotool(display, "click", "--repeat", "3", "--delay", "150", "5")
    time.sleep(1)
    xdotool(display, "click", "--repeat", "3", "--delay", "150", "4")


def run_once(name, command, ctx, beacons, maps):
    home = tempfile.mkdtemp(prefix="vl.", dir=ctx["tmp"])
    env = common.run_environment(home, ctx["display"])
    bus = common.start_session_bus(env)
    beacons.reset()
    maps.clear()
    log = open(os.path.join(home, "log"), "w")
    process = subprocess.Popen(command, env=env, stdout=log, stderr=subprocess.STDOUT, start_new_session=True)
    result = {"name": name}
    try:
        deadline = time.monotonic() + ctx["timeout"]

        def mapped():
            pids = set(common.tree(process.pid))
            return next((t for t, pid in list(maps) if pid in pids), None)

        if common.wait_for(mapped, deadline) is None or common.wait_for(lambda: beacons.get("raf2"),
                                                                           deadline) is None:
            log.flush()
            with open(os.path.join(home, "log")) as f:
                tail = f.read()[-2000:]
            raise RuntimeError(f"{name}: no window or no page within {ctx['timeout']} s; its output:\n{tail}")
        window = common.wait_for(lambda: window_of(ctx["display"], process.pid), deadline)
        if window is None:
            raise RuntimeError(f"{name}: its window has no _NET_WM_PID")
        xdotool(ctx["display"], "windowmove", window, "0", "0")
        xdotool(ctx["display"], "windowsize", window, str(WIDTH), str(HEIGHT))
        time.sleep(ctx["settle"])

        pids = common.tree(process.pid)
        result["pss_start"] = common.pss_kib(process.pid) / 1024
        ui0, tree0, faults0, t0 = cpu_ticks([process.pid]), cpu_ticks(pids), faults(process.pid), time.monotonic()
        end = t0 + ctx["duration"]
        next_input = t0 + ctx["input_every"] / 2
        while time.monotonic() < end:
            if time.monotonic() >= next_input:
                interact(ctx["display"], window)
                next_input += ctx["input_every"]
            time.sleep(max(0.0, min(end, next_input) - time.monotonic()))
        pids = sorted(set(pids) | set(common.tree(process.pid)))  # processes started meanwhile count too
        seconds = time.monotonic() - t0
        hz = os.sysconf("SC_CLK_TCK")
        result["ui_cpu"] = 100.0 * (cpu_ticks([process.pid]) - ui0) / hz / seconds
        result["tree_cpu"] = 100.0 * (cpu_ticks(pids) - tree0) / hz / seconds
        result["ui_faults"] = (faults(process.pid) - faults0) / seconds
        result["pss_end"] = common.pss_kib(process.pid) / 1024
        result["pss_change"] = result["pss_end"] - result["pss_start"]
    finally:
        common.stop(process)
        common.stop_session_bus(bus)
        log.close()
        shutil.rmtree(home, ignore_errors=True)
    return result


METRICS = [("ui_cpu", "UI CPU (% of one core)", "%.1f"), ("tree_cpu", "tree CPU (% of one core)", "%.1f"),
           ("ui_faults", "UI page faults / s", "%.0f"), ("pss_start", "UI PSS at start (MiB)", "%.1f"),
           ("pss_end", "UI PSS at end (MiB)", "%.1f"), ("pss_change", "UI PSS change (MiB)", "%+.1f")]


def report(results, names, duration):
    peer = names[1] if len(names) > 1 else None
    print(f"\n{len(results)} round(s) of {duration:g} s each; cells: median [min-max]"
          + (f"; ratio: median of per-round {names[0]} / {peer}" if peer else "") + "\n")
    print("| metric | " + " | ".join(names) + " |" + (" ratio |" if peer else ""))
    print("|---|" + "---|" * (len(names) + (1 if peer else 0)))
    ratios = {}
    for key, label, fmt in METRICS:
        cells = []
        for n in names:
            values = [r[n][key] for r in results]
            cells.append(f"{fmt % statistics.median(values)} [{fmt % min(values)} to {fmt % max(values)}]")
        row = f"| {label} | " + " | ".join(cells) + " |"
        if peer and key != "pss_change":
            per_round = [r[names[0]][key] / r[peer][key] for r in results if r[peer][key]]
            ratios[key] = statistics.median(per_round) if per_round else None
            row += f" {ratios[key]:.2f}x |" if ratios[key] is not None else " n/a |"
        elif peer:
            row += " |"
        print(row)
    ui = statistics.median(r[names[0]]["ui_cpu"] for r in results)
    print(f"\nverdict (goals, not tests):")
    print(f"  {'UI CPU, % of one core':32} {ui:7.1f}  goal < {UI_CPU_GOAL:.0f}      "
          f"{'met' if ui < UI_CPU_GOAL else 'not met'}")
    if peer:
        tree = ratios.get("tree_cpu")
        state = "n/a" if tree is None else ("met" if tree <= TREE_CPU_GOAL else "not met")
        shown = "n/a" if tree is None else f"{tree:.2f}x"
        print(f"  {'tree CPU against ' + peer:32} {shown:>7}  goal <= {TREE_CPU_GOAL:.1f}x  {state}")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--product", required=True)
    parser.add_argument("--mapwatch", required=True)
    parser.add_argument("--page", required=True)
    parser.add_argument("--port", type=int, required=True)
    parser.add_argument("--peer", default=None, help="a browser to compare with (default: surf when on PATH)")
    parser.add_argument("--rounds", type=int, default=2)
    parser.add_argument("--duration", type=float, default=120.0)
    parser.add_argument("--settle", type=float, default=5.0)
    parser.add_argument("--input-every", type=float, default=15.0)
    parser.add_argument("--timeout", type=float, default=60.0)
    args = parser.parse_args()
    if not shutil.which("xdotool"):
        sys.exit("live_bench: xdotool is missing (apt-get install xdotool)")

    url = f"http://localhost:{args.port}/"
    names = ["vantrel"]
    commands = {"vantrel": [args.product]}
    peer = shutil.which(args.peer if args.peer is not None else "surf") if args.peer != "" else None
    if peer:
        names.append(os.path.basename(peer))
        commands[names[-1]] = [peer, url]
    elif args.peer != "":
        print(f"live_bench: no comparison with a peer browser: {args.peer or 'surf'} is not installed "
              f"(apt-get install surf)", flush=True)
    beacons = common.Beacons()
    try:
        server = serve(os.path.abspath(args.page), args.port, beacons)
    except OSError as error:
        sys.exit(f"live_bench: cannot serve the page on port {args.port}: {error}")
    tmp = tempfile.mkdtemp(prefix="vlive.")  # short: the engine's sandbox puts sockets under HOME
    xvfb, display = common.start_xvfb()
    helpers = [xvfb]
    try:
        maps, watcher = common.watch_maps(args.mapwatch, display)
        helpers.append(watcher)
        ctx = {"display": display, "tmp": tmp, "settle": args.settle, "duration": args.duration,
               "input_every": args.input_every, "timeout": args.timeout}
        print(f"live_bench: {args.rounds} round(s) of {args.duration:g} s on {display}, page {url}, "
              f"load average {os.getloadavg()[0]:.2f}", flush=True)
        results = []
        for r in range(args.rounds):
            row = {}
            for name in names:
                row[name] = run_once(name, commands[name], ctx, beacons, maps)
                shown = row[name]
                print(f"  round {r + 1} {name:8} UI {shown['ui_cpu']:5.1f}%  tree {shown['tree_cpu']:5.1f}%  "
                      f"faults {shown['ui_faults']:6.0f}/s  UI PSS {shown['pss_start']:5.1f} -> "
                      f"{shown['pss_end']:5.1f} MiB", flush=True)
                time.sleep(1)
            results.append(row)
        report(results, names, args.duration)
        print(f"load average at the end {os.getloadavg()[0]:.2f}")
    finally:
        server.shutdown()
        common.stop_helpers(helpers)
        shutil.rmtree(tmp, ignore_errors=True)


if __name__ == "__main__":
    main()
