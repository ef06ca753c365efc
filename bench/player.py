#!/usr/bin/env python3
"""The player against LÖVE 11.4 on the same trivial game: start to the first per-frame script
call, resident memory at that moment, and the cost of an empty frame.

Usage: bench/player.py BUILD_FOLDER OUT.json
Writes Google-Benchmark-shaped JSON for bench/table.py (rows BM_PlayerStart, BM_LoveStart,
BM_PlayerFrame, BM_LoveFrame, and BM_PlayerFirstStart for information). Without `love` on the
PATH it writes no rows and ends normally. BRIX_BENCH_PLAYER_RUNS (default 9) runs per side, of
which the median counts; BRIX_BENCH_PLAYER_FRAMES (default 200 000) frames per run.

Why the two sides are comparable:
- The game is the same Lua on both sides. The player's is the game `brix-bundle new` writes, built
  into a package, with its entry chunk replaced by the shared per-frame function (and the
  generated gc_time line kept); LÖVE's main.lua installs the same function as love.update.
- Both sides measure the same way: the function writes a marker line to standard output on its
  first call and on its last, each with VmRSS read by the script itself from /proc/self/status
  at that moment. This script takes the monotonic time at spawn and when each marker line
  arrives. Start = first marker - spawn; memory = the first marker's VmRSS; an empty frame =
  (last marker - first marker) / (frames - 1), so neither side's start or exit is in it.
- Neither side draws, plays sound or waits. The player runs headless with --fast (a fixed time
  step, no sleep between frames). LÖVE's conf.lua switches off the window and every module but
  its event module; its love.run calls love.update with the same fixed step and neither sleeps
  nor draws.
- Both sides take their pending input and events every frame, as any real frame must: the
  player's frame runs its input phase, its event pass and its main-thread queue; LÖVE's pumps
  its event source and drains its queue (love.event.pump, love.event.poll, ending on "quit"), as
  its own default love.run does. A loop that skipped this would be cheaper than any game's.
- Neither side reads a clock per frame: the player's --fast time step adds the fixed step to its
  clock, so LÖVE's timer module stays off and love.update gets the fixed step (love.timer.step
  would add a clock read the player does not make).
- The player starts with its content installed (a warm-up run installs it first), as every
  start after an app's first does; LÖVE has nothing to install. BM_PlayerFirstStart is a start on
  an empty data folder (copying the bundles out of the package), shown for information.
- The runs of the two sides alternate, so a change in the machine's load falls on both.
"""
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

MARK = "brix-bench"


def shared_script(frames):
    # Identical on both sides: a counter and a check per call, a marker on the first and last.
    return f"""
local frames, calls = {frames}, 0
local function Mark(what)
  local rss = "-1"
  local f = io.open("/proc/self/status", "r")
  if f then
    for line in f:lines() do
      local kib = line:match("^VmRSS:%s*(%d+)")
      if kib then rss = kib break end
    end
    f:close()
  end
  io.stdout:write("{MARK} ", what, " ", rss, "\\n")
  io.stdout:flush()
end
function Tick()
  calls = calls + 1
  if calls == 1 then Mark("first") elseif calls == frames then Mark("last") return true end
end
"""


LOVE_CONF = """function love.conf(t)
  t.window = nil
  for _, m in ipairs({"audio", "data", "font", "graphics", "image", "joystick",
                      "keyboard", "math", "mouse", "physics", "sound", "system", "thread",
                      "timer", "touch", "video", "window"}) do
    t.modules[m] = false
  end
end
"""

LOVE_RUN = """
love.update = Tick
function love.run()
  local dt = 1 / 60
  return function()
    love.event.pump()
    for name, a in love.event.poll() do
      if name == "quit" then return a or 0 end
    end
    if love.update(dt) then return 0 end
  end
end
"""


def run(cmd, frames, log):
    """Runs one program; returns (start ns, rss KiB at start, ns per frame)."""
    marks = {}
    with open(log, "wb") as err:
        t0 = time.perf_counter_ns()
        proc = subprocess.Popen(cmd, stdout=subprocess.PIPE, stderr=err, stdin=subprocess.DEVNULL)
        for line in proc.stdout:
            now = time.perf_counter_ns()
            parts = line.decode("utf-8", "replace").split()
            if len(parts) == 3 and parts[0] == MARK:
                marks[parts[1]] = (now, int(parts[2]))
        code = proc.wait()
    if code != 0 or "first" not in marks or "last" not in marks:
        with open(log, encoding="utf-8", errors="replace") as f:
            tail = f.read()[-2000:]
        raise RuntimeError(f"{cmd[0]} ended with {code}, markers {sorted(marks)}:\n{tail}")
    (t1, rss), (t2, _) = marks["first"], marks["last"]
    return t1 - t0, rss, (t2 - t1) / (frames - 1)


def row(name, runs, start, rss=None):
    b = {"name": name, "run_name": name, "run_type": "iteration", "repetitions": len(runs),
         "iterations": 1, "real_time": statistics.median(r[start] for r in runs), "time_unit": "ns"}
    if rss is not None:
        b["rss_kib"] = statistics.median(r[rss] for r in runs)
    return b


def main():
    build, out = sys.argv[1], sys.argv[2]
    runs_per_side = int(os.environ.get("BRIX_BENCH_PLAYER_RUNS", "9"))
    frames = int(os.environ.get("BRIX_BENCH_PLAYER_FRAMES", "200000"))
    love = shutil.which("love")
    if not love:
        print("player: love is not installed; no rows", file=sys.stderr)
        with open(out, "w", encoding="utf-8") as f:
            json.dump({"benchmarks": []}, f)
        return
    player = os.path.join(build, "apps", "brix-player")
    tool = os.path.join(build, "apps", "brix-bundle")

    with tempfile.TemporaryDirectory(prefix="brix-bench-player-") as tmp:
        src, pkg, data = (os.path.join(tmp, d) for d in ("game", "package", "data"))
        subprocess.run([tool, "new", src], check=True, stdout=subprocess.DEVNULL)
        with open(os.path.join(src, "LuaScripts", "Main.lua"), "w", encoding="utf-8") as f:
            f.write("LuaEngineConfig = { lua = { gc_time = 30 } }\n" + shared_script(frames) +
                    "OnMonoUpdate = Tick\n")
        subprocess.run([tool, "build", src, pkg, "--platform", "Android"], check=True,
                       stdout=subprocess.DEVNULL)
        lovegame = os.path.join(tmp, "love")
        os.makedirs(lovegame)
        with open(os.path.join(lovegame, "conf.lua"), "w", encoding="utf-8") as f:
            f.write(LOVE_CONF)
        with open(os.path.join(lovegame, "main.lua"), "w", encoding="utf-8") as f:
            f.write(shared_script(frames) + LOVE_RUN)

        # The start scene takes a few frames before the game's; the rest are the game's.
        player_cmd = [player, "--package", pkg, "--data", data, "--frames", str(frames + 1000),
                      "--fast", "--quiet"]
        love_cmd = [love, lovegame]
        log = os.path.join(tmp, "stderr.txt")

        # Starts on an empty data folder; the last one leaves the content installed.
        first = []
        for _ in range(max(1, runs_per_side // 3)):
            shutil.rmtree(data, ignore_errors=True)
            first.append(run(player_cmd, frames, log))
        run(love_cmd, frames, log)  # warm-up of LÖVE's files
        mine, peer = [], []
        for _ in range(runs_per_side):
            mine.append(run(player_cmd, frames, log))
            peer.append(run(love_cmd, frames, log))

    rows = [row("BM_PlayerStart", mine, 0, 1), row("BM_LoveStart", peer, 0, 1),
            row("BM_PlayerFrame", mine, 2), row("BM_LoveFrame", peer, 2),
            row("BM_PlayerFirstStart", first, 0, 1)]
    with open(out, "w", encoding="utf-8") as f:
        json.dump({"context": {"frames": frames, "runs": runs_per_side}, "benchmarks": rows}, f,
                  indent=1)
    for b in rows:
        extra = f", {b['rss_kib'] / 1024:.1f} MiB" if "rss_kib" in b else ""
        print(f"player: {b['name']}: {b['real_time'] / 1e3:.2f} us{extra}", file=sys.stderr)


if __name__ == "__main__":
    main()
