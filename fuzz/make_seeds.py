#!/usr/bin/env python3
"""Writes the seed corpus (corpus/<entry>/) and the named regression inputs
(regressions/<entry>/) of the fuzz harnesses, in the byte format that
fit_input_decoder.h describes. Run it after changing that format or to add
seeds; the files it writes are committed."""
import math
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

def near_ellipse(n, outliers=(), cx=20.0, cy=-10.0, a=4.0, b=2.5):
    pts = []
    for i in range(n):
        t = 2.0 * math.pi * i / n
        w = 1.0 + 0.01 * ((i * 7) % 5 - 2)
        x, y = cx + a * w * math.cos(t), cy + b * w * math.sin(t)
        if i in outliers:
            x += 6.0 + 3.0 * outliers.index(i)
        pts.append((x, y))
    return pts


ELLIPSE_SEEDS = {
    "all_points": line_input(near_ellipse(10)),
    "exclude1": line_input(near_ellipse(8, outliers=(3,)), ignore=1),
    "exclude2": line_input(near_ellipse(9, outliers=(1, 6)), ignore=2),
    "exclude3": line_input(near_ellipse(10, outliers=(0, 4, 8)), ignore=3, threshold=0.25),
    "fewest_points": line_input(near_ellipse(7), ignore=2),
    "too_few_points": line_input(near_ellipse(5), ignore=1),
    "five_points": line_input(near_ellipse(5)),
    "circle": line_input([(math.cos(0.5 * i), math.sin(0.5 * i)) for i in range(8)]),
    "collinear": line_input([(0.5 * i, 3.0 - 0.25 * i) for i in range(7)]),
    "collinear_search": line_input([(0.5 * i, 3.0 - 0.25 * i) for i in range(8)], ignore=2),
    "square_doubled": line_input([(0.0, 0.0), (1.0, 0.0), (1.0, 1.0), (0.0, 1.0), 0]),
    "same_y": line_input([(float(i), 2.0) for i in range(6)]),
    "coincident": line_input([(2.5, -1.5), 0, 0, 0, 0, 0], ignore=1),
    "nan_point": line_input(near_ellipse(8)[:3] + [("nan", 1.0)] + near_ellipse(8)[4:], ignore=1),
    "inf_point": line_input([(1.0, "inf")] + near_ellipse(7)),
    "huge_points": line_input([("1e300", 0.0), (0.0, "1e300"), ("-1e300", 1.0), ("max", "-max"), (1.0, 2.0)]),
    "denormal_points": line_input([("denorm", 0.0), (0.0, "denorm"), ("-denorm", "denorm"), ("min", 0.0), (0.0, 0.0)]),
    "far_from_origin": line_input(near_ellipse(8, cx=1e6, cy=2e6, a=0.5, b=0.25), ignore=1),
    "tiny": line_input(near_ellipse(8, cx=0.0, cy=0.0, a=1e-5, b=6e-6)),
    "fixed_point_range": line_input(near_ellipse(8, cx=0.0, cy=0.0, a=5000.0, b=4000.0)),
    "fixed_point_boundary": line_input(near_ellipse(8, cx=0.0, cy=0.0, a=3444.0, b=3000.0)),
    "nan_threshold": line_input(near_ellipse(6), threshold="nan"),
    "negative_threshold": line_input(near_ellipse(6), threshold=-1.0),
    "zero_threshold": line_input(near_ellipse(6), threshold=0.0),
    "negative_ignore_count": line_input(near_ellipse(6), ignore=-1),
    "huge_ignore_count": line_input(near_ellipse(6), ignore=2**31 - 1),
    "negative_array_count": line_input(near_ellipse(6), array_count=-2),
    "empty": b"",
    "refuse_first": line_input(near_ellipse(8), refuse=1, ignore=1),
    "refuse_fifth": line_input(near_ellipse(9), refuse=5, ignore=2),
}


def length_byte(delta):
    """The size byte of a second array: 0 for the points' length, else -2 .. +2 off it."""
    return 0 if delta == 0 else 0xE0 + delta + 2


def lines_field(lines):
    out = b""
    for angle, distance in lines:
        out += bytes([1]) + real_field(angle) + real_field(distance)
    return out


def pairwise_input(reads, points, from_points=(), lines=(), weights=(), refuse=0, array_count=None, **p):
    """reads: the arrays the entry reads besides the points, in decoder order ("from", "lines", "weights")."""
    flags = 1 if array_count is not None else 0
    out = params(**p) + bytes([refuse, flags, len(points)])
    lengths = {"from": len(from_points), "lines": len(lines), "weights": len(weights)}
    for name in ("from", "lines", "weights"):
        if name in reads:
            out += bytes([length_byte(lengths[name] - len(points))])
    if array_count is not None:
        out += int_field(array_count)
    out += points_field(points)
    if "from" in reads:
        out += points_field(from_points)
    if "lines" in reads:
        out += lines_field(lines)
    if "weights" in reads:
        out += b"".join(real_field(w) for w in weights)
    return out


def general_points(n=8):
    return [(round(3.0 * math.cos(0.9 * i) + 0.1 * i, 2), round(2.0 * math.sin(1.3 * i), 2)) for i in range(n)]


def affine(m, t, pts):
    return [(m[0] * x + m[1] * y + t[0], m[2] * x + m[3] * y + t[1]) for x, y in pts]


def rotation(angle, sx=1.0, sy=1.0):
    c, s = math.cos(angle), math.sin(angle)
    return (c * sx, -s * sy, s * sx, c * sy)


def point_to_point_seeds(reads):
    src = general_points()
    w = [1.0 + 0.25 * i for i in range(len(src))] if "weights" in reads else []
    t = (2.0, -1.0)

    def seed(m, dof, pts=src, weights=None, **kw):
        to = affine(m, t, pts)
        return pairwise_input(reads, to, pts, weights=w[:len(pts)] if weights is None else weights, dof=dof, **kw)

    affine_m = (1.25, -0.25, 0.5, 0.75)
    mirror = (math.cos(0.3), math.sin(0.3), math.sin(0.3), -math.cos(0.3))
    seeds = {
        "rigid": seed(rotation(0.3), 3),
        "rigid_reflection": seed(mirror, 3),
        "similarity": seed(rotation(0.3, 1.5, 1.5), 4),
        "similarity_two_pairs": seed(rotation(-0.7, 0.5, 0.5), 4, pts=src[:2]),
        "axis_scaled": seed(rotation(0.3, 1.5, 0.75), 5),
        "affine": seed(affine_m, 6),
        "too_few_pairs": seed(affine_m, 6, pts=src[:2]),
        "coincident_from": pairwise_input(reads, src, [(1.0, 2.0)] * 8, weights=w, dof=6),
        "from_on_x_axis": pairwise_input(reads, src, [(float(i), 0.0) for i in range(8)], weights=w, dof=6),
        "bad_dof": seed(affine_m, 7),
        "negative_dof": seed(affine_m, -1),
        "negative_threshold": seed(affine_m, 6, threshold=-1.0),
        "nan_threshold": seed(affine_m, 4, threshold="nan"),
        "nan_point": pairwise_input(reads, src, [("nan", 1.0)] + src[1:], weights=w, dof=3),
        "huge_points": pairwise_input(reads, [("1e300", 1.0), (0.0, "1e300"), ("-1e300", 2.0), (1.0, 1.0)],
                                      [("max", 0.0), (0.0, 1.0), (1.0, "-max"), (2.0, 2.0)], weights=w[:4], dof=5),
        "denormal_points": pairwise_input(reads, [("denorm", 0.0), (0.0, "denorm"), ("min", "min")],
                                          [(0.0, 0.0), (1.0, 0.0), (0.0, 1.0)], weights=w[:3], dof=6),
        "far_from_origin": seed(rotation(0.1), 3, pts=[(1e6 + x, 1e6 + y) for x, y in src]),
        "negative_count": seed(affine_m, 6, array_count=-1),
        "empty": b"",
    }
    if "weights" in reads:
        seeds["zero_weight_sum"] = seed(affine_m, 6, weights=[0.0] * 8)
        seeds["some_negative_weights"] = seed(rotation(0.3, 1.5, 0.75), 5,
                                              weights=[2.0 - 0.25 * i for i in range(8)])
        seeds["weights_cancel"] = seed(affine_m, 4, weights=[1.0, -1.0] * 4)
        seeds["fewer_weights"] = seed(affine_m, 6, weights=w[:6])
    seeds["fewer_from_points"] = pairwise_input(reads, affine(affine_m, t, src), src[:7], weights=w, dof=6)
    return seeds


def point_to_line_seeds(reads):
    src = general_points()
    m, t = (1.25, -0.25, 0.5, 0.75), (2.0, -1.0)
    images = affine(m, t, src)
    w = [1.0 + 0.25 * i for i in range(len(src))] if "weights" in reads else []

    def lines_through(angles, offset=0.0):
        out = []
        for i, (x, y) in enumerate(images):
            a = angles[i % len(angles)]
            out.append((a, math.cos(a) * y - math.sin(a) * x + offset * (i % 3)))
        return out

    varied = [0.0, 0.75, 1.5, 2.25, 2.75, 0.25, 1.0, 1.75]
    seeds = {
        "exact": pairwise_input(reads, src, lines=lines_through(varied), weights=w),
        "noisy": pairwise_input(reads, src, lines=lines_through(varied, 0.01), weights=w),
        "parallel_lines": pairwise_input(reads, src, lines=lines_through([0.5]), weights=w),
        "too_few": pairwise_input(reads, src[:2], lines=lines_through(varied)[:2], weights=w[:2]),
        "bad_dof": pairwise_input(reads, src, lines=lines_through(varied), weights=w, dof=5),
        "negative_threshold": pairwise_input(reads, src, lines=lines_through(varied), weights=w, threshold=-1.0),
        "nan_line": pairwise_input(reads, src, lines=[("nan", 1.0)] + lines_through(varied)[1:], weights=w),
        "inf_point": pairwise_input(reads, [("inf", 0.0)] + src[1:], lines=lines_through(varied), weights=w),
        "far_from_origin": pairwise_input(reads, [(1e3 + x, 1e3 + y) for x, y in src],
                                          lines=lines_through(varied), weights=w),
        "fewer_lines": pairwise_input(reads, src, lines=lines_through(varied)[:7], weights=w),
        "negative_count": pairwise_input(reads, src, lines=lines_through(varied), weights=w, array_count=-1),
        "refuse_first": pairwise_input(reads, src, lines=lines_through(varied), weights=w, refuse=1),
        "refuse_second": pairwise_input(reads, src, lines=lines_through(varied), weights=w, refuse=2),
        "empty": b"",
    }
    if "weights" in reads:
        seeds["zero_weights"] = pairwise_input(reads, src, lines=lines_through(varied), weights=[0.0] * 8)
        seeds["negative_weights"] = pairwise_input(reads, src, lines=lines_through(varied),
                                                   weights=[2.0 - 0.5 * i for i in range(8)])
    return seeds


def parabola_seeds(reads):
    """Seeds of the parabola entries: points near a tilted parabola, exact
    ones, the failure rows (iterations, too few points, collinear points,
    non-finite values, weight counts) and allocation refusals."""
    c, s = math.cos(0.6), math.sin(0.6)

    def near(n, lo=-3.0, hi=4.0, a=0.3, wobble=0.02):
        pts = []
        for i in range(n):
            u = lo + (hi - lo) * i / (n - 1)
            v = a * u * u + wobble * ((i * 7) % 5 - 2)
            pts.append((round(2.0 + c * u - s * v, 6), round(-1.0 + s * u + c * v, 6)))
        return pts

    def seed(pts, weights=None, **kw):
        w = [1.0 + 0.25 * (i % 4) for i in range(len(pts))] if weights is None else weights
        return pairwise_input(reads, pts, weights=w if "weights" in reads else (), **kw)

    exact = [(float(i), 0.5 * i * i + 1.0) for i in range(-4, 5)]
    seeds = {
        "one_pass": seed(near(12)),
        "search": seed(near(12), iterations=12),
        "long_search": seed(near(20), iterations=2**31 - 1),
        "exact_symmetric": seed(exact, iterations=3),
        "worked_example": seed([(float(x), 2.0 * x * x + 1.0) for x in range(-3, 4)]),
        "far_from_origin": seed([(1e6 + x, 1e6 + y) for x, y in near(12)], iterations=5),
        "micrometres": seed([(3e4 * x, 3e4 * y) for x, y in near(12)], iterations=5),
        "metres": seed([(1e-4 * x, 1e-4 * y) for x, y in near(12)], iterations=5),
        "iterations_zero": seed(near(12), iterations=0),
        "iterations_negative": seed(near(12), iterations=-2),
        "one_point": seed([(1.0, 2.0)]),
        "two_points": seed([(0.0, 0.0), (1.0, 1.0)]),
        "coincident": seed([(2.5, -1.5), 0, 0, 0, 0]),
        "square": seed([(0.0, 0.0), (1.0, 0.0), (1.0, 1.0), (0.0, 1.0)]),
        "collinear": seed([(1.0 + i, 2.0 + 0.5 * i) for i in range(8)], iterations=2),
        "nan_point": seed(near(8)[:3] + [("nan", 1.0)] + near(8)[4:]),
        "inf_point": seed(near(8)[:5] + [(1.0, "inf")] + near(8)[6:]),
        "huge_points": seed([("1e150", 0.0), (0.0, "1e150"), ("-1e300", 1.0), (1.0, 1.0)]),
        "denormal_points": seed([("denorm", 0.0), (0.0, "denorm"), ("min", "min"), (1.0, 0.0)]),
        "refuse_first": seed(near(12), refuse=1),
        "refuse_fifth": seed(near(12), refuse=5, iterations=3),
        "refuse_thirtieth": seed(near(12), refuse=30, iterations=4),
        "empty": b"",
    }
    if "weights" in reads:
        seeds["fewer_weights"] = seed(near(12), weights=[1.0] * 11)
        seeds["more_weights"] = seed(near(12), weights=[1.0] * 14)
        seeds["zero_weights"] = seed(near(12), weights=[0.0] * 12)
        seeds["cancelling_weights"] = seed(near(12), weights=[1.0, -1.0] * 6)
        seeds["negative_weights"] = seed(near(12), weights=[2.0 - 0.5 * i for i in range(12)], iterations=6)
        seeds["nan_weight"] = seed(near(12), weights=[1.0] * 5 + ["nan"] + [1.0] * 6)
    return seeds


PARABOLA = parabola_seeds(())
PARABOLA_WEIGHTED = parabola_seeds(("weights",))
POINT_TO_POINT = point_to_point_seeds(("from",))
POINT_TO_POINT_WEIGHTED = point_to_point_seeds(("from", "weights"))
POINT_TO_LINE = point_to_line_seeds(("lines",))
POINT_TO_LINE_WEIGHTED = point_to_line_seeds(("lines", "weights"))


def near_circle(n=10, cx=1.0, cy=-2.0, r=3.0, outliers=()):
    pts = []
    for i in range(n):
        a = 0.3 + 0.6 * i
        rr = r + 0.01 * ((i * 7) % 5 - 2)
        if i in outliers:
            rr = 0.25 * r if i % 2 == 0 else 2.5 * r
        pts.append((round(cx + rr * math.cos(a), 4), round(cy + rr * math.sin(a), 4)))
    return pts


def circle_seeds(reads):
    w = [0.5 + 0.25 * (i % 4) for i in range(12)] if "weights" in reads else []

    def seed(points, weights=None, **kw):
        return pairwise_input(reads, points, weights=(w[:len(points)] if weights is None else weights), **kw)

    line = [(0.5 * i, 1.0 - 0.25 * i) for i in range(7)]
    seeds = {
        "all_points": seed(near_circle()),
        "search1": seed(near_circle(outliers=(4,)), ignore=1),
        "search2": seed(near_circle(outliers=(2, 7)), ignore=2),
        "search_keep_three": seed(near_circle(6, outliers=(1, 4)), ignore=3),
        "pratt": seed(near_circle(), method=1),
        "taubin": seed(near_circle(), method=2),
        "augmented_taubin": seed(near_circle(), method=3),
        "corrected_taubin": seed(near_circle(), method=4),
        "three_points": seed(near_circle(3)),
        "two_points": seed(near_circle(2)),
        "collinear": seed(line),
        "collinear_search": seed(line, ignore=2),
        "collinear_algebraic": seed(line, method=4),
        "coincident": seed([(2.5, -1.5), 0, 0, 0, 0]),
        "duplicates": seed([(1.0, 0.0), (0.0, 1.0), 0, 1, (-1.0, 0.0), (0.0, -1.0)], ignore=1),
        "nan_point": seed([(0.0, 0.0), ("nan", 1.0)] + near_circle(5), ignore=1),
        "inf_point": seed([(1.0, "inf")] + near_circle(6), method=2),
        "huge_points": seed([("1e300", 0.0), (0.0, "1e300"), ("-1e300", 1.0), ("max", "-max")]),
        "denormal_points": seed([("denorm", 0.0), (0.0, "denorm"), ("-denorm", "denorm"), ("min", 0.0)]),
        "far_from_origin": seed([(1e6 + x, 1e6 + y) for x, y in near_circle(8)], ignore=1),
        "tiny_circle": seed(near_circle(8, 0.5, 0.5, 1e-4)),
        "bad_mode": seed(near_circle(), mode=2),
        "fixed_radius": seed(near_circle(), mode=1, radius=3.0),
        "refine": seed(near_circle(), refine=1),
        "bad_method": seed(near_circle(), method=5),
        "negative_method": seed(near_circle(), method=-1),
        "combination": seed(near_circle(), ignore=1, method=2),
        "negative_radius": seed(near_circle(), radius=-1.0),
        "negative_threshold": seed(near_circle(), threshold=-1.0),
        "nan_threshold": seed(near_circle(), threshold="nan"),
        "huge_ignore_count": seed(near_circle(), ignore=2**31 - 1),
        "negative_count": seed(near_circle(), array_count=-1),
        "refuse_first": seed(near_circle(outliers=(3,)), refuse=1, ignore=1),
        "refuse_second": seed(near_circle(), refuse=2, method=4),
        "empty": b"",
        "fixed_radius_search2": seed(near_circle(outliers=(2, 7)), ignore=2, mode=1, radius=3.0),
        "fixed_radius_zero": seed(near_circle(), mode=1, radius=0.0),
        "fixed_radius_wrong": seed(near_circle(), mode=1, radius=6.0),
        "fixed_radius_short_arc": seed([(10.0 + 10.0 * math.cos(0.001 * i), 20.0 + 10.0 * math.sin(0.001 * i))
                                        for i in range(12)], mode=1, radius=10.0),
        "fixed_radius_collinear": seed(line, ignore=1, mode=1, radius=3.0),
        "fixed_radius_huge": seed(near_circle(), mode=1, radius="1e300"),
        "fixed_radius_inf": seed(near_circle(), mode=1, radius="inf"),
        "refine_search2": seed(near_circle(outliers=(2, 7)), ignore=2, refine=1),
        "refine_taubin": seed(near_circle(), method=2, refine=1),
        "refine_fixed_radius": seed(near_circle(), mode=1, radius=2.5, refine=1),
        "refine_fixed_radius_search": seed(near_circle(outliers=(2, 7)), ignore=2, mode=1, radius=3.0, refine=1),
        "refine_fixed_radius_pratt": seed(near_circle(), mode=1, method=1, radius=3.0, refine=1),
        "refine_point_at_centre": seed(near_circle(8) + [(1.0, -2.0)], refine=1),
        "refine_huge_points": seed([("1e300", 0.0), (0.0, "1e300"), ("-1e300", 1.0), ("max", "-max")], refine=1),
        "refuse_refine": seed(near_circle(outliers=(3,)), refuse=3, ignore=1, mode=1, radius=3.0, refine=1),
        "fixed_radius_search2": seed(near_circle(outliers=(2, 7)), ignore=2, mode=1, radius=3.0),
        "fixed_radius_zero": seed(near_circle(), mode=1, radius=0.0),
        "fixed_radius_wrong": seed(near_circle(), mode=1, radius=6.0),
        "fixed_radius_short_arc": seed([(10.0 + 10.0 * math.cos(0.001 * i), 20.0 + 10.0 * math.sin(0.001 * i))
                                        for i in range(12)], mode=1, radius=10.0),
        "fixed_radius_collinear": seed(line, ignore=1, mode=1, radius=3.0),
        "fixed_radius_huge": seed(near_circle(), mode=1, radius="1e300"),
        "fixed_radius_inf": seed(near_circle(), mode=1, radius="inf"),
        "refine_search2": seed(near_circle(outliers=(2, 7)), ignore=2, refine=1),
        "refine_taubin": seed(near_circle(), method=2, refine=1),
        "refine_fixed_radius": seed(near_circle(), mode=1, radius=2.5, refine=1),
        "refine_fixed_radius_search": seed(near_circle(outliers=(2, 7)), ignore=2, mode=1, radius=3.0, refine=1),
        "refine_fixed_radius_pratt": seed(near_circle(), mode=1, method=1, radius=3.0, refine=1),
        "refine_point_at_centre": seed(near_circle(8) + [(1.0, -2.0)], refine=1),
        "refine_huge_points": seed([("1e300", 0.0), (0.0, "1e300"), ("-1e300", 1.0), ("max", "-max")], refine=1),
        "refuse_refine": seed(near_circle(outliers=(3,)), refuse=3, ignore=1, mode=1, radius=3.0, refine=1),
    }
    if "weights" in reads:
        seeds["zero_weights"] = seed(near_circle(), weights=[0.0] * 10)
        seeds["tiny_weights"] = seed(near_circle(), weights=[1e-13] * 10)
        seeds["negative_weight"] = seed(near_circle(), weights=[1.0 - 0.25 * i for i in range(10)], method=2)
        seeds["nan_weight"] = seed(near_circle(), weights=["nan"] + [1.0] * 9)
        seeds["fewer_weights"] = seed(near_circle(), weights=[1.0] * 8, method=1)
    return seeds


def centre_refinement_seeds():
    """The start centre is the first from-point, the radius the parameters' fixedRadius."""
    def seed(points, start=(1.2, -1.9), radius=3.0, **kw):
        return pairwise_input(("from",), points, from_points=[start] + [(0.0, 0.0)] * (len(points) - 1),
                              radius=radius, **kw)

    return {
        "refine": seed(near_circle()),
        "negative_radius": seed(near_circle(), radius=-3.0),
        "zero_radius": seed(near_circle(), radius=0.0),
        "nan_radius": seed(near_circle(), radius="nan"),
        "inf_radius": seed(near_circle(), radius="inf"),
        "tiny_radius": seed(near_circle(), radius="1e-300"),
        "far_start": seed(near_circle(), start=(1e6, -1e6)),
        "three_points": seed(near_circle(3)),
        "two_points": seed(near_circle(2)),
        "coincident": seed([(2.5, -1.5), 0, 0, 0, 0]),
        "nan_point": seed([(0.0, 0.0), ("nan", 1.0)] + near_circle(5)),
        "huge_points": seed([("1e300", 0.0), (0.0, "1e300"), ("-1e300", 1.0), ("max", "-max")], radius=1.0),
        "far_from_origin": seed([(1e6 + x, 1e6 + y) for x, y in near_circle(8)], start=(1e6 + 1.0, 1e6 - 2.0)),
        "negative_count": seed(near_circle(), array_count=-1),
        "refuse_first": seed(near_circle(), refuse=1),
        "refuse_third": seed(near_circle(), refuse=3),
        "empty": b"",
    }


CIRCLE = circle_seeds(())
CIRCLE_WEIGHTED = circle_seeds(("weights",))

SEEDS = {
    "kmath_lineFit": (LINE_SEEDS, LINE_REGRESSIONS),
    "kmath_lineFitVector": (LINE_SEEDS, LINE_REGRESSIONS),
    "kmath_ellipseFit": (ELLIPSE_SEEDS, {}),
    "kmath_ellipseFitVector": (ELLIPSE_SEEDS, {}),
    "kmath_ellipseFit32_8": (ELLIPSE_SEEDS, {}),
    "kmath_parabolaFitVector": (PARABOLA, {}),
    "kmath_parabolaFitWeightedVector": (PARABOLA_WEIGHTED, {}),
    "kmath_pointToPointFit": (POINT_TO_POINT, {}),
    "kmath_pointToPointFitWeighted": (POINT_TO_POINT_WEIGHTED, {}),
    "kmath_pointToPointFitVector": (POINT_TO_POINT, {}),
    "kmath_pointToPointFitWeightedVector": (POINT_TO_POINT_WEIGHTED, {}),
    "kmath_pointToLineFit": (POINT_TO_LINE, {}),
    "kmath_pointToLineFitWeighted": (POINT_TO_LINE_WEIGHTED, {}),
    "kmath_pointToLineFitVector": (POINT_TO_LINE, {}),
    "kmath_pointToLineFitWeightedVector": (POINT_TO_LINE_WEIGHTED, {}),
    "kmath_pointToLineFit6Dof_": (POINT_TO_LINE_WEIGHTED, {}),
    "kmath_circleFit": (CIRCLE, {}),
    "kmath_circleFitVector": (CIRCLE, {}),
    "kmath_circleFitWeighted": (CIRCLE_WEIGHTED, {}),
    "kmath_circleFitWeightedVector": (CIRCLE_WEIGHTED, {}),
    "kf_algebraicCircleFitWeighted": (CIRCLE_WEIGHTED, {}),
    "kf_algebraicCircleFitWeightedVector": (CIRCLE_WEIGHTED, {}),
    "kmath_refineCircleFixedRadiusCenterPosition": (centre_refinement_seeds(), {}),
}


def form_seeds(reads, straight=False):
    """The form entries: the reference is the parameters' mode."""
    w = [0.5 + 0.25 * (i % 4) for i in range(24)] if "weights" in reads else []

    def seed(points, weights=None, **kw):
        return pairwise_input(reads, points, weights=(w[:len(points)] if weights is None else weights), **kw)

    def lobed(n=16, arc=2.0 * math.pi, cx=10.0, cy=-20.0, r=5.0):
        step = arc / n if arc >= 2.0 * math.pi else arc / (n - 1)
        return [(round(cx + (r + 0.05 * math.cos(3 * step * i) + 0.01 * ((i * 7) % 5 - 2)) * math.cos(step * i), 6),
                 round(cy + (r + 0.05 * math.cos(3 * step * i) + 0.01 * ((i * 7) % 5 - 2)) * math.sin(step * i), 6))
                for i in range(n)]

    straight_points = [(0.5 * i, 2.0 - 0.25 * i + 0.01 * ((i * 11) % 7 - 3)) for i in range(16)]
    line = [(0.5 * i, 1.0 - 0.25 * i) for i in range(7)]
    base = straight_points if straight else lobed()
    references = range(2) if straight else range(4)
    seeds = {}
    for ref in references:
        seeds[f"reference{ref}"] = seed(base, mode=ref)
        seeds[f"reference{ref}_far"] = seed([(1e6 + x, 1e6 + y) for x, y in base], mode=ref)
        seeds[f"reference{ref}_collinear"] = seed(line, mode=ref)
        seeds[f"reference{ref}_refuse_first"] = seed(base, mode=ref, refuse=1)
        seeds[f"reference{ref}_refuse_second"] = seed(base, mode=ref, refuse=2)
    seeds.update({
        "bad_reference": seed(base, mode=9),
        "negative_reference": seed(base, mode=-1),
        "three_points": seed(base[:3], mode=1),
        "two_points": seed(base[:2]),
        "coincident": seed([(2.5, -1.5), 0, 0, 0, 0], mode=1),
        "nan_point": seed([(0.0, 0.0), ("nan", 1.0)] + base[:6], mode=2),
        "inf_point": seed([(1.0, "inf")] + base[:6], mode=3),
        "huge_points": seed([("1e300", 0.0), (0.0, "1e300"), ("-1e300", 1.0), ("max", "-max")], mode=1),
        "denormal_points": seed([("denorm", 0.0), (0.0, "denorm"), ("-denorm", "denorm"), ("min", 0.0)], mode=3),
        "duplicates": seed([(1.0, 0.0), (0.0, 1.0), 0, 1, (-1.0, 0.0), (0.0, -1.0)], mode=2),
        "negative_count": seed(base, array_count=-1, mode=1),
        "empty": b"",
    })
    if not straight:
        seeds["arc_inscribed"] = seed(lobed(12, arc=2.0), mode=2)
        seeds["arc_zone"] = seed(lobed(12, arc=2.0), mode=1)
        seeds["square_corners"] = seed([(1.0, 0.0), (0.0, 1.0), (-1.0, 0.0), (0.0, -1.0)], mode=2)
    if "weights" in reads:
        seeds["zero_weights"] = seed(base, weights=[0.0] * len(base))
        seeds["some_zero_weights"] = seed(base, weights=[0.0, 1.0] * (len(base) // 2))
        seeds["negative_weight"] = seed(base, weights=[1.0 - 0.25 * i for i in range(len(base))])
        seeds["nan_weight"] = seed(base, weights=["nan"] + [1.0] * (len(base) - 1))
        seeds["fewer_weights"] = seed(base, weights=[1.0] * (len(base) - 2))
    return seeds


# Found by fuzzing: three near points and a far one (each repeated) whose
# weighted least-squares circle runs off towards a line; the Gauss-Newton
# steps stopped short and left a radius beyond every point (RONp < 0).
FORM_WEIGHTED_REGRESSIONS = {
    "runaway_circle_radius_beyond_points": pairwise_input(
        ("weights",), [(0.0, -7.25), (11.5, -0.25), 0, 0, 0, 0, (-0.25, 0.0), 1, 0,
                       (1e6, 1e6), 9, 9, 9, 9, 9, 9],
        weights=[1e6] * 16),
}

# Found by fuzzing: a profile whose narrowest zone lies towards a line; the
# compass search for a second start followed its centre without end.
FORM_REGRESSIONS = {
    "zone_centre_runs_off": pairwise_input(
        (), [(1.5, 0.25), (2.0, 0.0), (2.5, -0.25), (3.0, -4.5), (0.25, 2.0), 1, (-0.25, 8.5), 4] + [0] * 16,
        mode=1),
}

SEEDS.update({
    "kform_roundnessFit": (form_seeds(()), FORM_REGRESSIONS),
    "kform_roundnessFitWeighted": (form_seeds(("weights",)), FORM_WEIGHTED_REGRESSIONS),
    "kform_straightnessFit": (form_seeds((), straight=True), {}),
})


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
