#!/usr/bin/env python3
"""Reads the JSON results of the benchmark programs (one file per program, named after it) and
prints one table: hot path | project | peer | ratio | goal | met.

A row compares two results of the same run. For a goal of the form "<= g" the ratio is the
project's cost over the peer's (lower is better); for ">= g" it is the project's speed over the
peer's (higher is better). A row without a goal is shown for information."""
import json
import os
import sys

# (hot path, program, project result, peer result, measure, goal)
# measure: "time" (time per iteration), "rate" (items per second), or a counter's name;
# "mine/peer" names two counters, the project's and the peer's (a budget in the same result).
# program: one program's name, or (project's program, peer's program) for two builds of one.
ROWS = [
    ("log file, 1 thread, vs spdlog synchronous", "core", "BM_ZelLog/1/real_time", "BM_SpdlogSyncFile/1/real_time", "rate", ">= 1.0"),
    ("log file, 4 threads, vs spdlog async non-blocking", "core", "BM_ZelLog/4/real_time", "BM_SpdlogAsyncFileNonBlocking/4/real_time", "rate", ">= 2.0"),
    ("log file, 4 threads, vs spdlog synchronous", "core", "BM_ZelLog/4/real_time", "BM_SpdlogSyncFile/4/real_time", "rate", None),
    ("log file, 1 thread, vs spdlog async blocking 8 192", "core", "BM_ZelLog/1/real_time", "BM_SpdlogAsyncFileBlocking/1/real_time", "rate", None),
    ("MD5 of 256 MiB vs md5sum", "core", "BM_GetMD5HashFromFile256MiB/real_time", "BM_Md5sumCommand256MiB/real_time", "time", None),
    ("Lua method call vs hand-written", "luabind", "BM_MethodCall_Bound", "BM_MethodCall_Hand", "time", "<= 1.1"),
    ("Lua property read vs hand-written", "luabind", "BM_PropertyRead_Bound", "BM_PropertyRead_Hand", "time", "<= 1.1"),
    ("C++ to Lua callback vs hand-written", "luabind", "BM_Callback_Bound", "BM_Callback_Hand", "time", "<= 1.1"),
    ("save one key (disk, fsync) vs plain write", "save", "BM_StoreSaveOneKey", "BM_PlainWrite", "time", None),
    ("save one key (memory) vs plain write", "save", "BM_StoreSaveOneKeyInMemory", "BM_PlainWriteInMemory", "time", None),
    ("save one key, store of 100 000 vs 10 keys (memory)", "save", "BM_SaveOneKeyInStoreOf/100000", "BM_SaveOneKeyInStoreOf/10", "time", "<= 2.0"),
    ("save one key, store of 100 000 vs 10 keys (disk, fsync)", "save", "BM_SaveOneKeyInStoreOfOnDisk/100000", "BM_SaveOneKeyInStoreOfOnDisk/10", "time", "<= 2.0"),
    ("load one key (memory) vs plain read", "save", "BM_StoreLoadOneKeyInMemory", "BM_PlainReadInMemory", "time", None),
    ("first keyed read 500 ms after Init vs at once", "save", "BM_FirstKeyedAccessAfterInit/500/iterations:5", "BM_FirstKeyedAccessAfterInit/0/iterations:5", "time", None),
    ("bad-word Filter 1 MiB vs pyahocorasick (driven from Python)", "filter", "BM_Filter", "BM_PyAhoCorasick/iterations:1/manual_time", "per_unit", None),
    ("bad-word Filter per unit, 10 MiB vs 1 KiB", "filter", "BM_FilterSize/10485760", "BM_FilterSize/1024", "per_unit", "<= 1.25"),
    ("bad-word Filter, UTF-16 entry, per unit, 10 MiB vs 16 KiB", "filter", "BM_FilterUtf16Size/10485760", "BM_FilterUtf16Size/16384", "per_unit", "<= 1.25"),
    ("bad-word Filter 1 MiB, portable reader vs SSE2", ("filter_portable", "filter"), "BM_Filter", "BM_Filter", "per_unit", None),
    ("bad-word Filter chat lines, portable reader vs SSE2", ("filter_portable", "filter"), "BM_FilterLines", "BM_FilterLines", "time", None),
    ("bad-word check of chat lines, portable reader vs SSE2", ("filter_portable", "filter"), "BM_IsExistBadWordsLines", "BM_IsExistBadWordsLines", "time", None),
] + [
    (f"bad-word Filter {size}, {wlabel} words vs Hyperscan", "filter", f"BM_FilterGrid/{nbytes}/{words}",
     f"BM_HyperscanGrid/{nbytes}/{words}", "per_unit", "<= 2.0")
    for words, wlabel in ((100, "100"), (10000, "10 000"), (100000, "100 000"))
    for nbytes, size in ((1024, "1 KiB"), (65536, "64 KiB"), (1048576, "1 MiB"), (10485760, "10 MiB"))
] + [
    ("1 000 assets from 10 bundles, Init included, vs raw open/read/close", "assets", "BM_ColdFromBundles/10", "BM_PlainFiles/10", "time", "<= 1.0"),
    ("1 000 assets from 1 000 bundles, Init included, vs raw open/read/close", "assets", "BM_ColdFromBundles/1000", "BM_PlainFiles/1000", "time", "<= 1.5"),
    ("frame loop, 1 000 behaviours vs plain loop", "frameloop", "BM_FrameLoop/1000", "BM_PlainVirtualLoop/1000", "ns_per_behaviour", "<= 1.2"),
    ("frame loop, 10 000 behaviours vs plain loop", "frameloop", "BM_FrameLoop/10000", "BM_PlainVirtualLoop/10000", "ns_per_behaviour", "<= 1.2"),
    ("frame loop, 100 000 behaviours vs plain loop", "frameloop", "BM_FrameLoop/100000", "BM_PlainVirtualLoop/100000", "ns_per_behaviour", "<= 1.2"),
    ("frame loop, 1 000 000 behaviours vs plain loop", "frameloop", "BM_FrameLoop/1000000", "BM_PlainVirtualLoop/1000000", "ns_per_behaviour", "<= 1.2"),
    ("destroying objects, per object, 100 000 vs 1 000", "frameloop", "BM_DestroyObjects/100000", "BM_DestroyObjects/1000", "ns_per_object", "<= 2.0"),
    ("scroll list frame, 10 000 vs 100 items", "ui", "BM_ScrollingListFrame/10000", "BM_ScrollingListFrame/100", "time", "<= 1.1"),
    ("scroll list frame, 1 000 000 vs 100 items", "ui", "BM_ScrollingListFrame/1000000", "BM_ScrollingListFrame/100", "time", "<= 1.1"),
    ("scroll list window step, 1 000 000 vs 100 items", "ui", "BM_ScrollingListWindow/1000000", "BM_ScrollingListWindow/100", "time", "<= 1.1"),
    ("scroll list InitData, 1 000 000 vs 100 items", "ui", "BM_InitDataAndFirstWindow/1000000", "BM_InitDataAndFirstWindow/100", "time", "<= 1.1"),
    ("icon animator, 1 000 idling icons vs empty behaviours", "effects", "BM_IdleIcons1k", "BM_EmptyBehaviours1k", "ns_per_icon", "<= 10.0"),
    ("shatter 12 x 12, a flying frame vs 1 000 empty behaviours", "effects", "BM_ShatterFrame12x12", "BM_EmptyBehaviours1k", "time", None),
    ("content download 20 x 10 MiB vs in-process libcurl + MD5 + SHA-256 threads + flush", "update", "BM_UpdateTwentyBundles/iterations:3/manual_time", "BM_InProcessCheckedTwentyBundles/iterations:3/manual_time", "speed", ">= 1.2"),
    ("content download 20 x 10 MiB vs shell curl | md5sum, openssl + sync (~80 processes)", "update", "BM_UpdateTwentyBundles/iterations:3/manual_time", "BM_CurlCheckedTwentyBundles/iterations:3/manual_time", "speed", None),
    ("content download 20 x 10 MiB vs plain curl (transfer only)", "update", "BM_UpdateTwentyBundles/iterations:3/manual_time", "BM_CurlTwentyBundles/iterations:3/manual_time", "speed", None),
    ("first start, package of 1 000 bundles, vs a durable copy done well", "update", "BM_FirstStartThousandBundles/iterations:5/manual_time", "BM_DurableCopyThousandBundles/iterations:5/manual_time", "time", "<= 1.2"),
    ("update of 100 small bundles over a 100 ms link, 4 at once vs one at a time", "update", "BM_SlowLinkHundredBundles/4/iterations:1/manual_time", "BM_SlowLinkHundredBundles/1/iterations:1/manual_time", "time", "<= 0.333"),
    ("content check step vs md5sum", "update", "BM_CheckStep/iterations:5/manual_time", "BM_Md5sumTwentyBundles/iterations:5/manual_time", "time", None),
    ("delta update (a) 4 KiB script changed in a 10 MiB bundle: bytes sent vs budget", "delta", "BM_DeltaUpdate/a/iterations:3/manual_time", "BM_DeltaUpdate/a/iterations:3/manual_time", "sent_bytes/budget_bytes", "<= 1.0"),
    ("delta update (a) 4 KiB script changed in a 10 MiB bundle: bytes sent vs whole bundles", "delta", "BM_DeltaUpdate/a/iterations:3/manual_time", "BM_WholeUpdate/a/iterations:3/manual_time", "sent_bytes", None),
    ("delta update (a) 4 KiB script changed in a 10 MiB bundle: time vs whole bundles (local nginx)", "delta", "BM_DeltaUpdate/a/iterations:3/manual_time", "BM_WholeUpdate/a/iterations:3/manual_time", "time", None),
    ("delta update (b) 512 KiB texture changed among 20: bytes sent vs budget", "delta", "BM_DeltaUpdate/b/iterations:3/manual_time", "BM_DeltaUpdate/b/iterations:3/manual_time", "sent_bytes/budget_bytes", "<= 1.0"),
    ("delta update (b) 512 KiB texture changed among 20: bytes sent vs whole bundles", "delta", "BM_DeltaUpdate/b/iterations:3/manual_time", "BM_WholeUpdate/b/iterations:3/manual_time", "sent_bytes", None),
    ("delta update (b) 512 KiB texture changed among 20: time vs whole bundles (local nginx)", "delta", "BM_DeltaUpdate/b/iterations:3/manual_time", "BM_WholeUpdate/b/iterations:3/manual_time", "time", None),
    ("delta update (c) every entry changed: bytes sent vs budget", "delta", "BM_DeltaUpdate/c/iterations:3/manual_time", "BM_DeltaUpdate/c/iterations:3/manual_time", "sent_bytes/budget_bytes", "<= 1.0"),
    ("delta update (c) every entry changed: bytes sent vs whole bundles", "delta", "BM_DeltaUpdate/c/iterations:3/manual_time", "BM_WholeUpdate/c/iterations:3/manual_time", "sent_bytes", None),
    ("delta update (c) every entry changed: time vs whole bundles (local nginx)", "delta", "BM_DeltaUpdate/c/iterations:3/manual_time", "BM_WholeUpdate/c/iterations:3/manual_time", "time", None),
    ("applying the patch of (a) vs the whole bundle at 10 MB/s", "delta", "BM_ApplyPatch/iterations:5/manual_time", "BM_WholeBundleAt10MBps/iterations:1/manual_time", "time", "<= 1.0"),
    ("publish a 100 MiB game with patches from 3 earlier versions vs without", "delta", "BM_PublishWithThreeEarlier/iterations:3/manual_time", "BM_PublishWithoutPatches/iterations:3/manual_time", "time", None),
    ("player start to first frame call vs LÖVE (process start: LÖVE links 70 shared libraries, the player 11)", "player", "BM_PlayerStart", "BM_LoveStart", "time", "<= 1.0"),
    ("player resident memory after start vs LÖVE (same game, installed content vs none)", "player", "BM_PlayerStart", "BM_LoveStart", "rss_kib", "<= 1.0"),
    ("player empty frame (--fast) vs LÖVE (LÖVE's frame is mostly its event pump)", "player", "BM_PlayerFrame", "BM_LoveFrame", "time", "<= 2.0"),
    ("development-mode empty frame, --inspect with its stream read vs without", "inspector", "BM_DevFrameInspected", "BM_DevFrame", "time", "<= 1.05"),
]

UNIT_NS = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}


def load(folder):
    results = {}
    for name in os.listdir(folder):
        if not name.endswith(".json"):
            continue
        try:
            with open(os.path.join(folder, name), encoding="utf-8") as f:
                data = json.load(f)
        except (OSError, ValueError):
            continue
        program = name[: -len(".json")]
        by_name = {}
        for b in data.get("benchmarks", []):
            if b.get("error_occurred"):
                continue
            # With repetitions, the median stands for the benchmark; otherwise its only run.
            if b.get("run_type") == "aggregate":
                if b.get("aggregate_name") != "median":
                    continue
                key = b["run_name"]
            else:
                key = b.get("run_name", b["name"])
                if key in by_name and by_name[key].get("run_type") == "aggregate":
                    continue
            by_name[key] = b
        results[program] = by_name
    return results


def value(b, measure):
    if measure in ("time", "speed"):
        return b["real_time"] * UNIT_NS.get(b.get("time_unit", "ns"), 1.0)
    if measure == "rate":
        return b.get("items_per_second")
    return b.get(measure)


def fmt(v, measure):
    if v is None:
        return "-"
    if measure in ("time", "speed"):
        for unit, scale in (("s", 1e9), ("ms", 1e6), ("us", 1e3)):
            if v >= scale:
                return f"{v / scale:.3g} {unit}"
        return f"{v:.3g} ns"
    if measure == "rate":
        return f"{v / 1e6:.3g} M/s"
    if measure.endswith("_bytes"):
        for unit, scale in (("MiB", 1 << 20), ("KiB", 1 << 10)):
            if v >= scale:
                return f"{v / scale:.3g} {unit}"
        return f"{v:.0f} B"
    if measure == "rss_kib":
        return f"{v / 1024:.3g} MiB"
    if measure in ("per_unit", "ns_per_behaviour", "ns_per_object", "ns_per_icon"):
        return f"{v * 1e9:.3g} ns"
    return f"{v:.3g}"


def main():
    folder = sys.argv[1]
    results = load(folder)
    table = [("hot path", "project", "peer", "ratio", "goal", "met")]
    for path, program, mine, peer, measure, goal in ROWS:
        mine_program, peer_program = program if isinstance(program, tuple) else (program, program)
        a = results.get(mine_program, {}).get(mine)
        b = results.get(peer_program, {}).get(peer)
        mine_measure, _, peer_measure = measure.partition("/")
        va = value(a, mine_measure) if a else None
        vb = value(b, peer_measure or mine_measure) if b else None
        ratio, met = None, "-"
        if va and vb:
            # A speed row compares times inversely: the peer's time over the project's.
            ratio = vb / va if measure == "speed" else va / vb
            if goal:
                op, g = goal.split()
                met = "yes" if (ratio <= float(g) if op == "<=" else ratio >= float(g)) else "no"
        elif goal:
            met = "not run"
        table.append((path, fmt(va, mine_measure), fmt(vb, peer_measure or mine_measure), f"{ratio:.2f}x" if ratio else "-",
                      goal.replace("<=", "≤").replace(">=", "≥") + "x" if goal else "-", met))
    widths = [max(len(r[i]) for r in table) for i in range(6)]
    for i, r in enumerate(table):
        print(" | ".join(c.ljust(widths[j]) for j, c in enumerate(r)).rstrip())
        if i == 0:
            print("-|-".join("-" * w for w in widths))


if __name__ == "__main__":
    main()
