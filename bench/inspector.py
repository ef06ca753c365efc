#!/usr/bin/env python3
"""The inspector's cost on the player's empty frame: the same trivial game as bench/player.py, in
development mode on both sides (--inspect runs only there), headless with --fast; one side with
--inspect and a client reading its event stream the whole time (what an open page does), the
other without. An empty frame = (last marker - first marker) / (frames - 1), as in player.py.

Usage: bench/inspector.py BUILD_FOLDER OUT.json
Writes rows BM_DevFrame and BM_DevFrameInspected for bench/table.py. BRIX_BENCH_PLAYER_RUNS
(default 9) runs per side, alternating, of which the median counts; BRIX_BENCH_PLAYER_FRAMES
(default 200 000) frames per run.
"""
import json
import os
import re
import subprocess
import sys
import tempfile
import threading
import time
import urllib.request

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from player import MARK, row, shared_script  # noqa: E402


def read_stream(url, stop):
    """Reads the inspector's event stream until `stop` is set or the player ends."""
    try:
        with urllib.request.urlopen(url, timeout=30) as res:
            while not stop.is_set() and res.read(4096):
                pass
    except OSError:
        pass


def run(cmd, frames, log, inspect):
    marks = {}
    stop = threading.Event()
    with open(log, "wb") as err:
        proc = subprocess.Popen(cmd, stdout=subprocess.PIPE, stderr=err, stdin=subprocess.DEVNULL)
        reader = None
        for line in proc.stdout:
            now = time.perf_counter_ns()
            parts = line.decode("utf-8", "replace").split()
            if len(parts) == 3 and parts[0] == MARK:
                marks[parts[1]] = now
            if inspect and reader is None:
                # The address is on standard error before the first frame, long before the
                # first marker; the stream is open before the frames that count.
                with open(log, encoding="utf-8", errors="replace") as f:
                    m = re.search(r"inspector at (http://127\.0\.0\.1:\d+)/\?token=([0-9a-f]+)", f.read())
                if m:
                    reader = threading.Thread(target=read_stream, daemon=True,
                                              args=(f"{m.group(1)}/api/events?token={m.group(2)}", stop))
                    reader.start()
        code = proc.wait()
        stop.set()
    if code != 0 or "first" not in marks or "last" not in marks or (inspect and reader is None):
        with open(log, encoding="utf-8", errors="replace") as f:
            tail = f.read()[-2000:]
        raise RuntimeError(f"{cmd[0]} ended with {code}, markers {sorted(marks)}:\n{tail}")
    return 0, 0, (marks["last"] - marks["first"]) / (frames - 1)


def main():
    build, out = sys.argv[1], sys.argv[2]
    runs_per_side = int(os.environ.get("BRIX_BENCH_PLAYER_RUNS", "9"))
    frames = int(os.environ.get("BRIX_BENCH_PLAYER_FRAMES", "200000"))
    player = os.path.join(build, "apps", "brix-player")
    tool = os.path.join(build, "apps", "brix-bundle")
    with tempfile.TemporaryDirectory(prefix="brix-bench-inspector-") as tmp:
        src, data = os.path.join(tmp, "game"), os.path.join(tmp, "data")
        subprocess.run([tool, "new", src], check=True, stdout=subprocess.DEVNULL)
        with open(os.path.join(src, "LuaScripts", "Main.lua"), "w", encoding="utf-8") as f:
            f.write("LuaEngineConfig = { lua = { gc_time = 30 } }\n" + shared_script(frames) +
                    "OnMonoUpdate = Tick\n")
        env = dict(os.environ, XDG_CACHE_HOME=os.path.join(tmp, "cache"))
        os.environ.update(env)
        base = [player, "--package", src, "--data", data, "--frames", str(frames + 1000), "--fast",
                "--quiet", "--headless"]
        log = os.path.join(tmp, "stderr.txt")
        run(base, frames, log, False)  # builds and installs the content once
        plain, inspected = [], []
        for _ in range(runs_per_side):
            plain.append(run(base, frames, log, False))
            inspected.append(run(base + ["--inspect", "0"], frames, log, True))
    rows = [row("BM_DevFrame", plain, 2), row("BM_DevFrameInspected", inspected, 2)]
    with open(out, "w", encoding="utf-8") as f:
        json.dump({"context": {"frames": frames, "runs": runs_per_side}, "benchmarks": rows}, f, indent=1)
    for b in rows:
        print(f"inspector: {b['name']}: {b['real_time']:.0f} ns per frame", file=sys.stderr)


if __name__ == "__main__":
    main()
