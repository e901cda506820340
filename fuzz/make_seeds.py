#!/usr/bin/env python3
"""Writes the seed corpus (corpus/<entry>/) and the named regression inputs
(regressions/<entry>/) of the fuzz harnesses, in the byte format that
fit_input_decoder.h describes. Run it after changing that format or to add
seeds; the files it writes are committed."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))

SPECIAL = {  # index into the decoder's table of special values
    "inf": 5, "-inf": 6, "nan": 7, "denorm": 8, "-denorm": 9, "min": 10, "max": 11, "-max": 12,
    "1e300": 15, "-1e300": 16, "1e150": 17, "1e-300": 14, "1e16": 22, "1e6+0.5": 26,
}


def int_field(v):
    if -2 <= v <= 13:
        return bytes([v if v >= 0 else v + 16])
    return bytes([0xF0]) + struct.pack("<i", v)


def real_field(v):
    if isinstance(v, str):
        return bytes([0x80 + SPECIAL[v]])
    if v >= 0 and v * 4 == int(v * 4) and v < 16:
        return bytes([int(v * 4)])
    if v < 0 and v * 4 == int(v * 4) and v >= -16:
        return bytes([0x3F + int(-v * 4)])
    return bytes([0xC0]) + struct.pack("<d", v)


def params(ignore=0, threshold="inf", mode=0, dof=6, radius=1.0, method=0, refine=0, iterations=1):
    return (int_field(ignore) + real_field(threshold) + int_field(mode) + int_field(dof) + real_field(radius) +
            int_field(method) + int_field(refine) + int_field(iterations))


def points_field(points):
    out = b""
    for p in points:
        if isinstance(p, int):  # a copy of earlier point p
            out += bytes([0, p])
        else:
            out += bytes([1]) + real_field(p[0]) + real_field(p[1])
    return out


def line_input(points, refuse=0, array_count=None, **p):
    flags = 1 if array_count is not None else 0
    out = params(**p) + bytes([refuse, flags, len(points)])
    if array_count is not None:
        out += int_field(array_count)
    return out + points_field(points)


def near_line(n, slope=0.5, outliers=()):
    pts = []
    for i in range(n):
        y = 1.0 + slope * i + 0.01 * ((i * 7) % 5 - 2)
        if i in outliers:
            y += 5.0 if i % 2 else -4.0
        pts.append((float(i), y))
    return pts


LINE_SEEDS = {
    "all_points": line_input(near_line(6)),
    "exclude1": line_input(near_line(8, outliers=(3,)), ignore=1),
    "exclude2": line_input(near_line(8, outliers=(2, 5)), ignore=2),
    "exclude3": line_input(near_line(9, outliers=(1, 4, 7)), ignore=3, threshold=0.25),
    "sorted_windows4": line_input(near_line(12, outliers=(0, 3, 8, 11)), ignore=4),
    "minimum_zone": line_input(near_line(7), mode=1),
    "minimum_zone_exclude2": line_input(near_line(10, outliers=(2, 6)), ignore=2, mode=1),
    "nothing_searched": line_input([(0.0, 0.0), (1.0, 1.0)], ignore=3),
    "one_point": line_input([(1.0, 2.0)]),
    "square": line_input([(0.0, 0.0), (1.0, 0.0), (1.0, 1.0), (0.0, 1.0)]),
    "coincident_windows": line_input([(2.5, -1.5), 0, 0, 0, 0, 0], ignore=4),
    "coincident_zone": line_input([(2.5, -1.5), 0, 0, 0], ignore=1, mode=1),
    "duplicates": line_input([(1.0, 1.0), (2.0, 2.0), 0, 1, 0, 1, (3.0, 3.5)], ignore=2),
    "nan_point": line_input([(0.0, 0.0), ("nan", 1.0), (2.0, 2.0), (3.0, 3.0)], ignore=1),
    "inf_point": line_input([(0.0, 0.0), (1.0, "inf"), (2.0, 2.0), (3.0, 3.0), (4.0, 4.0), (5.0, 5.0)], ignore=4),
    "huge_points": line_input([("1e300", 0.0), (0.0, "1e300"), ("-1e300", 1.0), ("max", "-max")]),
    "denormal_points": line_input([("denorm", 0.0), (0.0, "denorm"), ("-denorm", "denorm"), ("min", 0.0)],
                                  mode=1),
    "far_from_origin": line_input([(1e6 + i, 1e6 + 0.5 * i) for i in range(6)], ignore=1),
    "nan_threshold": line_input(near_line(5), threshold="nan"),
    "negative_threshold": line_input(near_line(5), threshold=-1.0),
    "zero_threshold": line_input(near_line(5), threshold=0.0),
    "negative_ignore_count": line_input(near_line(5), ignore=-1),
    "huge_ignore_count": line_input(near_line(5), ignore=2**31 - 1),
    "bad_mode": line_input(near_line(5), mode=2),
    "negative_mode": line_input(near_line(5), mode=-1),
    "negative_array_count": line_input(near_line(5), array_count=-2),
    "empty": b"",
    "refuse_first": line_input(near_line(8), refuse=1, ignore=4),
    "refuse_third": line_input(near_line(10), refuse=3, ignore=2, mode=1),
}

LINE_REGRESSIONS = {
    # k > N - k: the sliding window wrote past the end of its point vector.
    "sorted_windows_more_left_out_than_kept": line_input(near_line(12, outliers=(3, 8)), ignore=7),
    "sorted_windows_one_kept_of_many": line_input(near_line(9), ignore=7),
}

SEEDS = {
    "kmath_lineFit": (LINE_SEEDS, LINE_REGRESSIONS),
    "kmath_lineFitVector": (LINE_SEEDS, LINE_REGRESSIONS),
}


def write(folder, entry, inputs):
    path = os.path.join(HERE, folder, entry)
    os.makedirs(path, exist_ok=True)
    for name, data in inputs.items():
        with open(os.path.join(path, name), "wb") as f:
            f.write(data)


def main():
    for entry, (seeds, regressions) in SEEDS.items():
        write("corpus", entry, seeds)
        if regressions:
            write("regressions", entry, regressions)


if __name__ == "__main__":
    main()
