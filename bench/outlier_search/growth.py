#!/usr/bin/env python3
"""Time per N and growth per doubling of N, from Google Benchmark JSON.

Usage:
    outlier_search_bench --benchmark_format=json > run.json   (or --benchmark_out=run.json)
    python3 growth.py run.json [more.json ...]

Naming convention: a benchmark is named FAMILY/ARG/.../N, its last argument
being the point count N (for example BM_LineExclusion/3/1000 or
BM_CircleSearch/1000), or named like BM_EllipseExclusion/k:2/N:1000. Everything before the last argument is the family,
so each k has a family of its own. Suffixes that Google Benchmark appends
(/real_time, /min_time:..., /iterations:..., /repeats:...) are ignored. With
repetitions the median aggregate is used when present, else the mean of the
runs.

For each family the script prints N, the time per fit (real time, in ms) and
the growth factor between consecutive sizes, scaled to one doubling of N:
(t2 / t1) ** (1 / log2(N2 / N1)); a factor of 2 is linear growth, 4
quadratic, 8 cubic. The exponent log2(factor) is printed beside it. Given
several files, each is reported on its own (e.g. a build before and after a
change, measured in one session).
"""

import json
import math
import re
import sys
from collections import defaultdict

_UNIT_MS = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}
_SUFFIX = re.compile(r"^(real_time|process_time|manual_time|min_time:.*|min_warmup_time:.*|iterations:.*|repeats:.*|threads:.*)$")


def split_name(name):
    """(family, N) of a run name, or None when its last argument is no integer."""
    parts = [p for p in name.split("/") if not _SUFFIX.match(p)]
    # A named argument (N:1000, from ArgNames) counts as its value.
    last = re.fullmatch(r"(?:[A-Za-z_]\w*:)?(\d+)", parts[-1]) if len(parts) >= 2 else None
    if last is None:
        return None
    return "/".join(parts[:-1]), int(last.group(1))


def times_of(document):
    """{family: {N: milliseconds}} from one JSON document."""
    medians = {}
    runs = defaultdict(list)
    for entry in document.get("benchmarks", []):
        if entry.get("error_occurred"):
            continue
        key = split_name(entry.get("run_name", entry["name"]))
        if key is None:
            continue
        ms = entry["real_time"] * _UNIT_MS[entry.get("time_unit", "ns")]
        if entry.get("run_type") == "aggregate":
            if entry.get("aggregate_name") == "median":
                medians[key] = ms
        else:
            runs[key].append(ms)
    table = defaultdict(dict)
    for key in set(medians) | set(runs):
        family, n = key
        table[family][n] = medians[key] if key in medians else sum(runs[key]) / len(runs[key])
    return table


def report(title, table):
    print(title)
    for family in sorted(table):
        print(f"  {family}")
        print(f"    {'N':>8}  {'ms per fit':>12}  {'x per doubling':>14}  {'exponent':>8}")
        previous = None
        for n in sorted(table[family]):
            ms = table[family][n]
            growth = exponent = ""
            if previous is not None and previous[1] > 0 and n > previous[0]:
                factor = (ms / previous[1]) ** (1.0 / math.log2(n / previous[0]))
                growth = f"{factor:.2f}"
                exponent = f"{math.log2(factor):.2f}" if factor > 0 else ""
            print(f"    {n:>8}  {ms:>12.3f}  {growth:>14}  {exponent:>8}")
            previous = (n, ms)


def main(paths):
    if not paths:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    for path in paths:
        with open(path, encoding="utf-8") as f:
            text = f.read()
        # --benchmark_format=json on stdout may be preceded by log lines.
        document = json.loads(text[text.index("{"):])
        report(path, times_of(document))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
