#!/usr/bin/env python3
"""Turns korfit_peer_bench's JSON output into Markdown tables of ratios.

Benchmarks are named group/implementation/N. Implementations starting with
"korfit" are ours, "floor_sum_xy" and "floor_moments5" are the streaming
floors, every other one is a peer. For each group and N the table gives our
time per point and the ratios ours / peer and ours / floor, from the medians
of the repetitions (or the single run when there are no aggregates).

usage: peer_table.py RESULT.json [MACHINE-DESCRIPTION]
"""
import json
import sys
from collections import defaultdict

FLOORS = ("floor_sum_xy", "floor_moments5")


def load(path):
    with open(path, encoding="utf-8") as f:
        data = json.load(f)
    times = {}
    have_medians = any(b.get("aggregate_name") == "median" for b in data["benchmarks"])
    for b in data["benchmarks"]:
        if have_medians and b.get("aggregate_name") != "median":
            continue
        if b.get("error_occurred"):
            continue
        name = b["run_name"] if "run_name" in b else b["name"]
        parts = name.split("/")
        if len(parts) < 3:
            continue
        group, impl, n = parts[0], parts[1], int(parts[2])
        scale = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}[b.get("time_unit", "ns")]
        times[(group, impl, n)] = b["real_time"] * scale
    return data.get("context", {}), times


def ratio(a, b):
    return f"{a / b:.2f}" if b > 0 else "-"


def tables(times):
    groups = defaultdict(lambda: defaultdict(dict))
    for (group, impl, n), t in times.items():
        groups[group][n][impl] = t
    out = []
    for group in sorted(groups):
        sizes = sorted(groups[group])
        impls = sorted({i for n in sizes for i in groups[group][n]})
        ours = [i for i in impls if i.startswith("korfit")]
        peers = [i for i in impls if not i.startswith("korfit") and i not in FLOORS]
        header = ["ours", "N", "ns per point"] + [f"ours / {p}" for p in peers] + [f"ours / {f}" for f in FLOORS]
        out.append(f"\n**{group}**\n")
        out.append("| " + " | ".join(header) + " |")
        out.append("|" + "---|" * len(header))
        for impl in ours:
            for n in sizes:
                row = groups[group][n]
                if impl not in row:
                    continue
                t = row[impl]
                cells = [impl, f"{n:g}", f"{t / n:.2f}"]
                cells += [ratio(t, row[p]) if p in row else "-" for p in peers]
                cells += [ratio(t, row[f]) if f in row else "-" for f in FLOORS]
                out.append("| " + " | ".join(cells) + " |")
    return "\n".join(out)


def main():
    if len(sys.argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    context, times = load(sys.argv[1])
    machine = sys.argv[2] if len(sys.argv) > 2 else (
        f"{context.get('num_cpus', '?')} CPUs at {context.get('mhz_per_cpu', '?')} MHz, "
        f"library build {context.get('library_build_type', '?')}")
    print(f"Measured {context.get('date', '')} on {machine}; medians of the repetitions; "
          "ratios below 1 mean korfit is faster.")
    print(tables(times))
    return 0


if __name__ == "__main__":
    sys.exit(main())
