#!/usr/bin/env python3
"""Benchmark of the Python package korfit against the C calls it makes.

  1. per-call cost of korfit.fit_line and korfit.fit_circle on 10 and 100
     points beside the C call alone (python_floor_bench's BM_*_call);
  2. korfit.fit_many throughput on 1e5 sets of 100 points, circle and line,
     over 1, 2, 4, ... threads up to the cores, beside a C loop calling the C
     entry set after set (BM_*_sets).

Run with the package importable and the C program of the same build type:

  cmake --preset release -B build/release-py -DKORFIT_BUILD_PYTHON=ON
  cmake --build build/release-py -j6
  PYTHONPATH=build/release-py/python /usr/bin/python3 bench/python_bench.py \\
      --c-bench build/release-py/bench/python_floor_bench

Every figure is the median of the repetitions, the ratios are taken within
this one run. Timings on a shared machine are noisy: repeat and compare.
"""

import argparse
import json
import os
import statistics
import subprocess
import time
import timeit

import numpy as np

import korfit

SETS = 100_000
PER_SET = 100


def make_sets(sets, per_set):
    """The points python_floor_bench makes: set s a noisy circle (see there)."""
    s = np.arange(sets, dtype=np.float64)[:, None]
    i = np.arange(per_set, dtype=np.float64)[None, :]
    radius = 1.0 + np.arange(sets)[:, None] % 7
    angle = 6.283185307179586 * i / per_set
    wobble = 1e-3 * np.sin(7.3 * i + s)
    x = (np.arange(sets)[:, None] % 100) + (radius + wobble) * np.cos(angle)
    y = -(np.arange(sets)[:, None] % 50) + (radius + wobble) * np.sin(angle)
    return np.ascontiguousarray(np.stack([x, y], axis=-1).reshape(-1, 2))


def per_call_us(call, repeats):
    number = 20000
    return statistics.median(timeit.repeat(call, number=number, repeat=repeats)) / number * 1e6


def fit_many_seconds(family, points, offsets, threads, repeats):
    times = []
    for _ in range(repeats):
        began = time.perf_counter()
        result = korfit.fit_many(family, points, offsets, threads=threads)
        times.append(time.perf_counter() - began)
        assert (result["status"] == 0).all()
    return statistics.median(times)


def c_figures(program, repeats):
    """Median real time per iteration of each BM_ entry, in seconds."""
    output = subprocess.run([program, "--benchmark_format=json", f"--benchmark_repetitions={repeats}",
                             "--benchmark_report_aggregates_only=true"], capture_output=True, text=True,
                            check=True).stdout
    scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}
    figures = {}
    for entry in json.loads(output)["benchmarks"]:
        if entry.get("aggregate_name") == "median":
            figures[entry["run_name"]] = entry["real_time"] * scale[entry["time_unit"]]
    return figures


def thread_counts():
    cores = len(os.sched_getaffinity(0))
    counts = [1]
    while counts[-1] * 2 <= cores:
        counts.append(counts[-1] * 2)
    if counts[-1] != cores:
        counts.append(cores)
    return counts


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--c-bench", help="python_floor_bench of the same build, for the C figures")
    parser.add_argument("--repeats", type=int, default=5)
    args = parser.parse_args()
    c = c_figures(args.c_bench, args.repeats) if args.c_bench else {}

    print("per-call cost, microseconds (median)")
    print("| call | N | Python | C call | Python - C |")
    print("|---|---|---|---|---|")
    for name, fit, entry in (("fit_line", korfit.fit_line, "BM_lineFit_call"),
                             ("fit_circle", korfit.fit_circle, "BM_circleFit_call")):
        for n in (10, 100):
            points = make_sets(1, n)
            python = per_call_us(lambda: fit(points), args.repeats)
            floor = c.get(f"{entry}/{n}")
            floor_text = f"{floor * 1e6:.3f}" if floor else "-"
            difference = f"{python - floor * 1e6:.3f}" if floor else "-"
            print(f"| {name} | {n} | {python:.3f} | {floor_text} | {difference} |")

    points = make_sets(SETS, PER_SET)
    offsets = np.arange(0, SETS * PER_SET + 1, PER_SET)
    print(f"\nfit_many on {SETS} sets of {PER_SET} points: sets per second (median)")
    print("| family | threads | sets/s | speed-up | speed-up / threads | one thread / C loop time |")
    print("|---|---|---|---|---|---|")
    for family, entry in (("circle", "BM_circleFit_sets"), ("line", "BM_lineFit_sets")):
        one = None
        for threads in thread_counts():
            seconds = fit_many_seconds(family, points, offsets, threads, args.repeats)
            one = one or seconds
            versus_c = f"{seconds / c[entry]:.2f}" if threads == 1 and entry in c else ""
            print(f"| {family} | {threads} | {SETS / seconds:,.0f} | {one / seconds:.2f} | "
                  f"{one / seconds / threads:.2f} | {versus_c} |")


if __name__ == "__main__":
    main()
