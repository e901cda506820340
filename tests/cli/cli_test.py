#!/usr/bin/env python3
"""Tests of the installed korfit program, run by CTest:

    cli_test.py install BUILD_DIR PREFIX      install the build into a scratch prefix
    cli_test.py GROUP PREFIX [--update]        run one group of cases against PREFIX/bin/korfit

Groups: golden (text and JSON reports per family), errors (every input error
message), usage (usage errors, help, version, exit codes), svg (pictures
parsed by xml.etree: elements, scaling for far-offset and tiny data), demo,
streaming (many records through standard input). --update rewrites the
golden files (review them before committing).
"""
import json
import math
import os
import re
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

HERE = os.path.dirname(os.path.abspath(__file__))
INPUTS = os.path.join(HERE, "inputs")
GOLDEN = os.path.join(HERE, "golden")
SVG_NS = "{http://www.w3.org/2000/svg}"

# Golden comparisons allow for the last digits of results computed by a
# different compiler or optimisation level: numbers agree to 1e-9
# relatively, or within 1e-9 absolutely (residuals of exact data are
# rounding noise of about 1e-15 of the data's magnitude).
REL_TOL = 1e-9
ABS_TOL = 1e-9

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAIL:", what)


def run(korfit, args, stdin=None):
    process = subprocess.run([korfit] + args, input=stdin, capture_output=True, cwd=INPUTS)
    return process.returncode, process.stdout.decode("utf-8", "replace"), process.stderr.decode("utf-8", "replace")


NUMBER = re.compile(r"[-+]?(?:\d+\.?\d*|\.\d+)(?:[eE][-+]?\d+)?|inf|nan")


def close(a, b):
    return math.isclose(a, b, rel_tol=REL_TOL, abs_tol=ABS_TOL) or (math.isnan(a) and math.isnan(b))


def same_text(actual, expected):
    """Equal apart from numbers, which must be close."""
    split_a, split_e = NUMBER.split(actual), NUMBER.split(expected)
    numbers_a, numbers_e = NUMBER.findall(actual), NUMBER.findall(expected)
    if split_a != split_e or len(numbers_a) != len(numbers_e):
        return False
    return all(close(float(a), float(e)) for a, e in zip(numbers_a, numbers_e))


def same_json(a, e):
    if isinstance(e, dict):
        return isinstance(a, dict) and a.keys() == e.keys() and all(same_json(a[k], e[k]) for k in e)
    if isinstance(e, list):
        return isinstance(a, list) and len(a) == len(e) and all(same_json(x, y) for x, y in zip(a, e))
    if isinstance(e, float) or isinstance(a, float):
        return isinstance(a, (int, float)) and isinstance(e, (int, float)) and close(float(a), float(e))
    return a == e


# name: (arguments, expected exit status)
GOLDEN_CASES = {
    "line_exact": (["line", "line_exact.csv"], 0),
    "line_outliers_ignore2": (["line", "--ignore", "2", "line_outliers.txt"], 0),
    "line_outliers_zone": (["line", "--zone", "--ignore=2", "--threshold", "0.01", "line_outliers.txt"], 0),
    "line_far_ignore2": (["line", "--ignore", "2", "line_far.txt"], 0),
    "line_one_point": (["line", "-"], 1),
    "circle_exact": (["circle", "circle_exact.txt"], 0),
    "circle_outliers_ignore2": (["circle", "--ignore", "2", "circle_arc_outliers.txt"], 0),
    "circle_taubin": (["circle", "--method", "taubin", "circle_arc_outliers.txt"], 0),
    "circle_weighted_pratt": (["circle", "--weights", "--method=pratt", "circle_weighted.txt"], 0),
    "circle_collinear": (["circle", "-"], 1),
    "ellipse_exact": (["ellipse", "ellipse_exact.txt"], 0),
    "ellipse_outliers_ignore2": (["ellipse", "--ignore", "2", "ellipse_outliers.txt"], 0),
    "ellipse_threshold": (["ellipse", "--threshold=1e-3", "ellipse_outliers.txt"], 0),
    "ellipse_fixed_point": (["ellipse", "--fixed-point", "ellipse_fixed.txt"], 0),
    "ellipse_collinear": (["ellipse", "-"], 1),
    "ellipse_fixed_point_range": (["ellipse", "--fixed-point", "-"], 1),
    "parabola_exact": (["parabola", "parabola_exact.txt"], 0),
    "parabola_weighted": (["parabola", "--weights", "--iterations", "3", "parabola_weighted.txt"], 0),
    "parabola_one_point": (["parabola", "-"], 1),
    "p2p_rigid": (["p2p", "--rigid", "p2p_rigid.txt"], 0),
    "p2p_similarity_weighted": (["p2p", "--similarity", "--weights", "p2p_weighted.txt"], 0),
    "p2p_affine_threshold": (["p2p", "--threshold", "1e-3", "p2p_weighted.txt", "--weights"], 0),
    "p2p_too_few_pairs": (["p2p", "--dof", "3", "-"], 1),
    "p2l_affine": (["p2l", "p2l_affine.txt"], 0),
    "p2l_angles": (["p2l", "--angle", "p2l_angles.txt"], 0),
    "p2l_parallel_lines": (["p2l", "-"], 1),
}
GOLDEN_STDIN = {
    "line_one_point": b"1 2\n",
    "parabola_one_point": b"1 2\n",
    "circle_collinear": b"0 0\n1 1\n2 2\n3 3\n",
    "ellipse_collinear": b"".join(b"%d %d\n" % (i, 2 * i) for i in range(6)),
    # A centred coordinate of 1e9 counts overflows the fourth-power moments.
    "ellipse_fixed_point_range": b"0 0\n1000000000 0\n0 1000000000\n-1000000000 0\n0 -1000000000\n7 3\n",
    "p2p_too_few_pairs": b"1 1 0 0\n2 2 1 1\n",
    "p2l_parallel_lines": b"".join(b"%d 0 1 0 %d\n" % (i, i) for i in range(8)),
}


def group_golden(korfit, update):
    for name, (args, status) in GOLDEN_CASES.items():
        stdin = GOLDEN_STDIN.get(name, b"")
        for kind, extra in (("txt", []), ("json", ["--json"])):
            code, out, err = run(korfit, args + extra, stdin)
            check(code == status, f"{name} {kind}: exit {code}, expected {status}; stderr: {err}")
            path = os.path.join(GOLDEN, f"{name}.{kind}")
            if update:
                with open(path, "w") as f:
                    f.write(out)
                continue
            with open(path) as f:
                expected = f.read()
            if kind == "txt":
                check(same_text(out, expected), f"{name}.txt differs:\n{out}\nexpected:\n{expected}")
            else:
                check(same_json(json.loads(out), json.loads(expected)),
                      f"{name}.json differs:\n{out}\nexpected:\n{expected}")
            if status == 1:
                check(re.search(r"^korfit: the \w+ fit failed: k\w+ \(0x[0-9A-F]{8}\)$", err, re.M) is not None,
                      f"{name}: failure not named on stderr: {err}")


LONG_LINE = b"1 " + b"2" * (1 << 20) + b"\n"

# (arguments, stdin, the exact message on stderr); every one exits with 2.
ERROR_CASES = [
    (["line", "no_such_file.txt"], None, "korfit: cannot open 'no_such_file.txt': No such file or directory"),
    (["line"], b"1 2\n3 abc\n", "korfit: <stdin>:2:3: column 2 (y): expected a number, found 'abc'"),
    (["line"], b"1 2\n3\n", "korfit: <stdin>:2:2: expected 2 columns (x y), found 1"),
    (["line"], b"1 2 3\n", "korfit: <stdin>:1:5: expected 2 columns (x y), found 3"),
    (["line"], b"1,,2\n", "korfit: <stdin>:1:3: empty column (two separators in a row, or a comma at the start "
                          "or end)"),
    (["line"], b"1 2\n1,2,\n", "korfit: <stdin>:2:4: empty column (two separators in a row, or a comma at the "
                               "start or end)"),
    (["line"], b",1 2\n", "korfit: <stdin>:1:1: empty column (two separators in a row, or a comma at the start "
                          "or end)"),
    (["line"], b"1 2\nnan 3\n", "korfit: <stdin>:2:1: column 1 (x): expected a finite number, found 'nan'"),
    (["line"], b"1 2\n4 -inf\n", "korfit: <stdin>:2:3: column 2 (y): expected a finite number, found '-inf'"),
    (["line"], b"1e999 2\n", "korfit: <stdin>:1:1: column 1 (x): number out of range: '1e999'"),
    (["line"], b"1 2\n0x10 3\n", "korfit: <stdin>:2:1: column 1 (x): expected a number, found '0x10'"),
    (["line"], b"1 2\n\x01\x02 3\n", "korfit: <stdin>:2:1: column 1 (x): expected a number, found '\\x01\\x02'"),
    (["line"], b"1 2\nx y\n", "korfit: <stdin>:2:1: column 1 (x): expected a number, found 'x'"),
    (["line"], b"# only comments\n\n   \n", "korfit: <stdin>: no records (expected lines of x y)"),
    (["line"], b"x y\n", "korfit: <stdin>: no records (expected lines of x y)"),
    (["line"], b"", "korfit: <stdin>: no records (expected lines of x y)"),
    (["line"], LONG_LINE, "korfit: <stdin>:1: line longer than 1048576 characters"),
    (["line", "line_outliers.txt", "--svg", "/no/such/dir/x.svg"], None,
     "korfit: cannot write '/no/such/dir/x.svg': No such file or directory"),
    (["ellipse", "--fixed-point"], b"256 512\n3 4.5\n",
     "korfit: <stdin>:2:3: column 2 (y): expected a whole number, found '4.5'"),
    (["ellipse", "--fixed-point"], b"1 2147483648\n",
     "korfit: <stdin>:1:3: column 2 (y): whole number outside the 32-bit range: '2147483648'"),
    (["ellipse"], b"1 2 3\n", "korfit: <stdin>:1:5: expected 2 columns (x y), found 3"),
    (["p2p"], b"1 2 3\n", "korfit: <stdin>:1:6: expected 4 columns (to_x to_y from_x from_y), found 3"),
    (["p2p", "--weights"], b"1 2 3 4\n",
     "korfit: <stdin>:1:8: expected 5 columns (to_x to_y from_x from_y w), found 4"),
    (["p2p", "--weights"], b"1 2 3 4 heavy\n", "korfit: <stdin>:1:9: column 5 (w): expected a number, found 'heavy'"),
    (["p2l"], b"1 2 0 0 5\n",
     "korfit: <stdin>:1:5: columns 3 to 4 (c s): the direction (c, s) must have a length (it is (0, 0))"),
    (["p2l", "--angle"], b"1 2 0 0 5\n", "korfit: <stdin>:1:9: expected 4 columns (x y angle_deg d), found 5"),
    (["p2l", "--angle", "--weights"], b"1 2 30 1\n",
     "korfit: <stdin>:1:9: expected 5 columns (x y angle_deg d w), found 4"),
]


def group_errors(korfit, update):
    for args, stdin, message in ERROR_CASES:
        code, out, err = run(korfit, args, stdin or b"")
        check(code == 2, f"{args} {stdin!r}: exit {code}, expected 2")
        check(err == message + "\n", f"{args} {stdin!r}: stderr\n  {err!r}\nexpected\n  {message!r}")
        check(out == "", f"{args}: nothing on stdout, got {out!r}")
    # A named file appears in the message as it was given.
    with tempfile.TemporaryDirectory() as tmp:
        path = os.path.join(tmp, "bad points.csv")
        with open(path, "wb") as f:
            f.write(b"x,y\n1,2\n# note\n3,4,5\n")
        code, _, err = run(korfit, ["line", path])
        check(code == 2 and err == f"korfit: {path}:4:5: expected 2 columns (x y), found 3\n", f"named file: {err!r}")


FAMILIES = ["line", "circle", "ellipse", "parabola", "p2p", "p2l"]

# (arguments, stdin, exit status, a line stderr must hold)
USAGE_CASES = [
    ([], b"", 2, "usage: korfit FAMILY [options] [FILE|-]"),
    (["--bogus"], b"", 2, "korfit: unknown option '--bogus' (a family comes first)"),
    (["lines"], b"", 2, "korfit: unknown family 'lines' (families: line, circle, ellipse, parabola, p2p, p2l)"),
    (["line", "--bogus"], b"", 2, "korfit line: unknown option '--bogus'"),
    (["line", "--ignore"], b"", 2, "korfit line: --ignore needs a value (K)"),
    (["line", "--ignore", "two"], b"", 2, "korfit line: --ignore expects a whole number (32-bit), not 'two'"),
    (["line", "--ignore", "99999999999"], b"", 2,
     "korfit line: --ignore expects a whole number (32-bit), not '99999999999'"),
    (["line", "--threshold", "small"], b"", 2,
     "korfit line: --threshold expects a number (inf and nan allowed), not 'small'"),
    (["line", "--zone=1"], b"", 2, "korfit line: --zone takes no value"),
    (["line", "--svg="], b"", 2, "korfit line: --svg needs a file name"),
    (["line", "a.txt", "b.txt"], b"", 2, "korfit line: more than one input file ('a.txt' and 'b.txt')"),
    (["circle", "--method", "hyperfit"], b"", 2,
     "korfit circle: --method expects kasa, pratt, taubin, augmented-taubin or corrected-taubin, not 'hyperfit'"),
    (["circle", "--radius", "big"], b"", 2, "korfit circle: --radius expects a number (inf and nan allowed), not 'big'"),
    (["circle", "--method", "pratt", "--ignore", "1"], b"0 0\n1 0\n0 1\n1 1\n", 1,
     "korfit: the circle fit failed: kmath_errParamCombination (0x80000B2F)"),
    (["circle", "--radius", "-1"], b"0 0\n1 0\n0 1\n", 1,
     "korfit: the circle fit failed: kmath_errNegativeRadius (0x80000B27)"),
    (["circle", "--ignore", "1"], b"0 0\n1 0\n0 1\n", 1,
     "korfit: the circle fit failed: kmath_errTooFewPoints (0x80000B2D)"),
    (["circle", "--weights"], b"0 0 1\n1 0 -1\n0 1 1\n", 1,
     "korfit: the circle fit failed: kmath_errNegativeWeight (0x80000B25)"),
    (["ellipse", "--ignore", "-1"], b"0 0\n1 0\n", 1,
     "korfit: the ellipse fit failed: kmath_errIgnoreCount (0x80000B22)"),
    (["ellipse", "--threshold", "-1"], b"0 0\n1 0\n", 1,
     "korfit: the ellipse fit failed: kmath_errRmsThreshold (0x80000B21)"),
    (["ellipse", "--ignore", "2"], b"0 0\n1 0\n0 1\n1 1\n2 3\n3 1\n", 1,
     "korfit: the ellipse fit failed: kmath_errDegenerate (0x80000582)"),
    (["ellipse", "--ignore", "x"], b"", 2, "korfit ellipse: --ignore expects a whole number (32-bit), not 'x'"),
    (["ellipse", "--fixed-point=1"], b"", 2, "korfit ellipse: --fixed-point takes no value"),
    (["parabola", "--iterations", "1.5"], b"", 2,
     "korfit parabola: --iterations expects a whole number (32-bit), not '1.5'"),
    (["parabola", "--iterations", "0"], b"0 0\n1 1\n2 4\n", 1,
     "korfit: the parabola fit failed: kmath_errIterationCount (0x80000B2A)"),
    (["parabola", "--weights"], b"0 0 1\n1 1 1\n2 4 nan\n", 2,
     "korfit: <stdin>:3:5: column 3 (w): expected a finite number, found 'nan'"),
    (["p2p", "--dof", "x"], b"", 2, "korfit p2p: --dof expects a whole number (32-bit), not 'x'"),
    (["demo", "a", "b"], b"", 2, "usage: korfit demo [DIR]"),
    # The library's own checks: the value passes through, the fit names its status.
    (["line", "--ignore", "-1"], b"0 0\n1 1\n", 1, "korfit: the line fit failed: kmath_errIgnoreCount (0x80000B22)"),
    (["line", "--threshold", "-1"], b"0 0\n1 1\n", 1,
     "korfit: the line fit failed: kmath_errRmsThreshold (0x80000B21)"),
    (["p2p", "--dof", "7"], b"0 0 0 0\n1 0 1 0\n0 1 0 1\n", 1,
     "korfit: the p2p fit failed: kmath_errBadMode (0x80000B26)"),
    (["p2l", "--dof", "3"], b"0 0 1 0 0\n", 1, "korfit: the p2l fit failed: kmath_errBadMode (0x80000B26)"),
    (["p2p", "--weights"], b"0 0 0 0 0\n1 0 1 0 0\n0 1 0 1 0\n", 1,
     "korfit: the p2p fit failed: kmath_errUnderdetermined (0x80000B28)"),
]


def group_usage(korfit, update):
    for args, stdin, status, line in USAGE_CASES:
        code, out, err = run(korfit, args, stdin)
        check(code == status, f"{args}: exit {code}, expected {status}; stderr {err!r}")
        check(line in err.splitlines(), f"{args}: stderr lacks {line!r}:\n{err}")
    code, out, err = run(korfit, ["--version"])
    check(code == 0 and re.fullmatch(r"korfit \d+\.\d+\.\d+\n", out) is not None, f"--version: {out!r}")
    code, out, err = run(korfit, ["--help"])
    check(code == 0 and err == "", f"--help: exit {code}, stderr {err!r}")
    listed = re.findall(r"^  (\S+)\s{2,}\S", out, re.M)
    check(listed == FAMILIES, f"--help lists the families {listed}, expected {FAMILIES}")
    for family in FAMILIES:
        code, out, err = run(korfit, [family, "--help"])
        check(code == 0 and out.startswith(f"usage: korfit {family} [options] [FILE|-]\n"), f"{family} --help")
        options = re.findall(r"^  (--[a-z-]+)(?: [A-Z]+)?\s+(.*)$", out, re.M)
        names = [name for name, _ in options]
        check(len(names) == len(set(names)) and {"--json", "--svg", "--help"} <= set(names),
              f"{family} --help options: {names}")
        for name, text in options:
            # One line each, saying what it does and its default (aliases point to the option they stand for).
            check(len(text) > 20 and ("default" in text or "the same as" in text or name in ("--help",)),
                  f"{family} --help: {name} line says no default: {text!r}")
        # The help is reachable after other options too, without reading input.
        code, out2, _ = run(korfit, [family, "--json", "-h"])
        check(code == 0 and out2 == out, f"{family} -h after an option")


def svg_numbers(element, names):
    return [float(element.get(n)) for n in names if element.get(n) is not None]


def check_svg(path, name, expect):
    """Parses the picture and checks its parts; expect maps a style to the
    number of markers of that style; 'left-out' and 'fit' count crosses
    and shape elements."""
    try:
        root = ET.parse(path).getroot()
    except ET.ParseError as error:
        check(False, f"{name}: not well-formed XML: {error}")
        return
    check(root.tag == SVG_NS + "svg", f"{name}: root is {root.tag}")
    width, height = float(root.get("width")), float(root.get("height"))
    check(root.get("viewBox") == f"0 0 {root.get('width')} {root.get('height')}", f"{name}: viewBox")
    groups = {g.get("id"): g for g in root.iter(SVG_NS + "g")}
    check({"plot", "fit", "points", "left-out", "legend", "residuals"} <= groups.keys(), f"{name}: groups {groups.keys()}")
    markers = {}
    xs, ys = [], []
    for c in groups["points"]:
        markers[c.get("class")] = markers.get(c.get("class"), 0) + 1
        x, y = float(c.get("cx")), float(c.get("cy"))
        xs.append(x)
        ys.append(y)
    crosses = list(groups["left-out"])
    for p in crosses:
        coords = [float(v) for v in re.findall(r"-?\d+\.\d+", p.get("d"))]
        xs += coords[0::2]
        ys += coords[1::2]
    for style, count in expect.items():
        if style == "left-out":
            check(len(crosses) == count, f"{name}: {len(crosses)} left-out crosses, expected {count}")
        elif style == "fit":
            shapes = [e.tag.replace(SVG_NS, "") for e in groups["fit"]]
            check(shapes == count, f"{name}: fit elements {shapes}, expected {count}")
        else:
            check(markers.get(style, 0) == count, f"{name}: {markers.get(style, 0)} {style} markers, expected {count}")
    # Every marker inside the plot (600 px high), and the data spread over it:
    # the scaling works for any coordinate range.
    check(all(math.isfinite(v) for v in xs + ys), f"{name}: non-finite coordinates")
    check(all(0 <= x <= width for x in xs) and all(0 <= y <= 600 for y in ys), f"{name}: markers outside the plot")
    if len(set(zip(xs, ys))) > 1:
        check(max(xs) - min(xs) > 300 or max(ys) - min(ys) > 300, f"{name}: data not scaled to the plot")
    for element in groups["fit"].iter():
        values = svg_numbers(element, ["x1", "y1", "x2", "y2", "cx", "cy", "r"])
        values += [float(v) for v in re.split(r"[\s,]+", (element.get("points") or "").strip()) if v]
        check(all(math.isfinite(v) for v in values), f"{name}: non-finite shape coordinates")
    legend = " ".join(t.text or "" for t in groups["legend"].iter(SVG_NS + "text"))
    return legend


def transformed(path, f):
    with open(os.path.join(INPUTS, path)) as source:
        rows = [line.split("#")[0].replace(",", " ").split() for line in source]
    rows = [r for r in rows if r]
    rows = [r for r in rows if re.match(r"^[-+.\d]", r[0])]
    return "".join(" ".join(repr(v) for v in f([float(v) for v in r])) + "\n" for r in rows).encode()


def group_svg(korfit, update):
    offset, tiny = 1e8, 1e-6
    cases = {
        # name: (arguments, stdin or None, expected elements, legend words)
        "line": (["line", "--ignore", "2", "line_outliers.txt"], None,
                 {"point": 10, "left-out": 2, "fit": ["line"]}, ["line fit", "rms"]),
        "line_zone": (["line", "--zone", "line_exact.csv"], None,
                      {"point": 6, "left-out": 0, "fit": ["line", "line", "line"]}, ["minimum zone", "half width"]),
        "line_far": (["line", "--ignore", "2", "-"], transformed("line_outliers.txt", lambda r: [r[0] + offset, r[1] + offset]),
                     {"point": 10, "left-out": 2, "fit": ["line"]}, ["line fit"]),
        "line_tiny": (["line", "--ignore", "2", "-"], transformed("line_outliers.txt", lambda r: [r[0] * tiny, r[1] * tiny]),
                      {"point": 10, "left-out": 2, "fit": ["line"]}, ["line fit"]),
        "line_failed": (["line", "-"], b"1 2\n", {"point": 1, "fit": []}, ["kmath_errDegenerate"]),
        "circle": (["circle", "--ignore", "2", "circle_arc_outliers.txt"], None,
                   {"point": 14, "left-out": 2, "fit": ["circle"]}, ["circle fit", "centre", "radius", "rms"]),
        "circle_far": (["circle", "--ignore", "2", "-"],
                       transformed("circle_arc_outliers.txt", lambda r: [r[0] + offset, r[1] + offset]),
                       {"point": 14, "left-out": 2, "fit": ["circle"]}, ["circle fit"]),
        "circle_tiny": (["circle", "--ignore", "2", "-"],
                        transformed("circle_arc_outliers.txt", lambda r: [r[0] * tiny, r[1] * tiny]),
                        {"point": 14, "left-out": 2, "fit": ["circle"]}, ["circle fit"]),
        "ellipse": (["ellipse", "--ignore", "2", "ellipse_outliers.txt"], None,
                    {"point": 12, "left-out": 2, "fit": ["polygon"]},
                    ["ellipse fit", "centre", "semi-axes", "major axis at -60 deg", "rms"]),
        "ellipse_far": (["ellipse", "--ignore", "2", "-"],
                        transformed("ellipse_outliers.txt", lambda r: [r[0] + offset, r[1] - offset]),
                        {"point": 12, "left-out": 2, "fit": ["polygon"]}, ["ellipse fit"]),
        "ellipse_tiny": (["ellipse", "--ignore", "2", "-"],
                         transformed("ellipse_outliers.txt", lambda r: [r[0] * tiny, r[1] * tiny]),
                         {"point": 12, "left-out": 2, "fit": ["polygon"]}, ["ellipse fit"]),
        "ellipse_fixed_point": (["ellipse", "--fixed-point", "ellipse_fixed.txt"], None,
                                {"point": 16, "left-out": 0, "fit": ["polygon"]},
                                ["ellipse fit, fixed point", "semi-axes"]),
        "ellipse_failed": (["ellipse", "-"], b"0 0\n1 1\n2 2\n3 3\n4 4\n", {"point": 5, "fit": []},
                           ["kmath_errDegenerate"]),
        "parabola": (["parabola", "parabola_exact.txt"], None, {"point": 7, "fit": ["polyline"]},
                     ["parabola fit", "vertex", "rms"]),
        "parabola_far": (["parabola", "-"], transformed("parabola_exact.txt", lambda r: [r[0] + offset, r[1] - offset]),
                         {"point": 7, "fit": ["polyline"]}, ["parabola fit"]),
        "parabola_tiny": (["parabola", "-"], transformed("parabola_exact.txt", lambda r: [r[0] * tiny, r[1] * tiny]),
                          {"point": 7, "fit": ["polyline"]}, ["parabola fit"]),
        "p2p": (["p2p", "--rigid", "p2p_rigid.txt"], None, {"target": 6, "mapped": 6, "fit": []},
                ["p2p fit", "rigid", "rotation 30", "rms"]),
        "p2p_far": (["p2p", "--rigid", "-"], transformed("p2p_rigid.txt", lambda r: [r[0] + offset, r[1] - offset, r[2], r[3]]),
                    {"target": 6, "mapped": 6}, ["rotation 30"]),
        "p2p_tiny": (["p2p", "--similarity", "-"], transformed("p2p_rigid.txt", lambda r: [v * tiny for v in r]),
                     {"target": 6, "mapped": 6}, ["rotation 30"]),
        "p2l": (["p2l", "p2l_affine.txt"], None, {"mapped": 10, "fit": []}, ["p2l fit", "affine", "rms"]),
        "p2l_far": (["p2l", "-"], transformed("p2l_affine.txt", lambda r: [r[0] + offset, r[1] + offset, r[2], r[3],
                                                                            r[4] + r[2] * 1e8 - r[3] * 1e8]),
                    {"mapped": 10}, ["p2l fit"]),
    }
    with tempfile.TemporaryDirectory() as tmp:
        for name, (args, stdin, expect, words) in cases.items():
            path = os.path.join(tmp, name + ".svg")
            code, out, err = run(korfit, args + ["--svg", path], stdin or b"")
            check(code in (0, 1) and os.path.exists(path), f"svg {name}: exit {code}: {err}")
            if not os.path.exists(path):
                continue
            legend = check_svg(path, name, expect)
            for word in words:
                check(legend is not None and word in legend, f"svg {name}: legend lacks {word!r}: {legend}")
        # A large input draws a subsample and says so.
        path = os.path.join(tmp, "large.svg")
        big = "".join(f"{i} {0.5 * i + (i % 7) * 0.01}\n" for i in range(60000)).encode()
        code, _, err = run(korfit, ["line", "--svg", path], big)
        check(code == 0, f"svg large: {err}")
        legend = check_svg(path, "large", {"point": 20000})
        check(legend is not None and "1 in 3 of 60000 point markers drawn" in legend, f"svg large legend: {legend}")


def group_demo(korfit, update):
    with tempfile.TemporaryDirectory() as tmp:
        directory = os.path.join(tmp, "demo out")
        code, out, err = run(korfit, ["demo", directory])
        check(code == 0 and err == "", f"demo: exit {code}, stderr {err}")
        pictures = re.findall(r"^picture  (.*)$", out, re.M)
        commands = re.findall(r"^== korfit (\S+)", out, re.M)
        check(set(commands) == set(FAMILIES), f"demo ran {commands}, expected every family of {FAMILIES}")
        check(len(pictures) == len(commands), f"demo: {len(pictures)} pictures for {len(commands)} fits")
        check(len(re.findall(r"^status\s+ok \(0\)$", out, re.M)) == len(commands),
              f"demo: every fit succeeds:\n{out}")
        for picture in pictures:
            check(os.path.dirname(picture) == directory and os.path.exists(picture), f"demo picture {picture}")
            if os.path.exists(picture):
                ET.parse(picture)
        check(re.search(r"left out\s+2 points: lines 17, 33", out) is not None, f"demo: profile outliers:\n{out}")


def group_streaming(korfit, update):
    # 100000 records with a comment after every 1000th and one outlier:
    # the count, the left-out line number and the fit come out right.
    n, outlier = 100000, 77777
    lines, line_of_outlier = ["x y"], 0
    for i in range(n):
        y = 3.0 + 0.25 * i + (1e-3 if i % 2 else -1e-3)
        if i == outlier:
            y += 50.0
            line_of_outlier = len(lines) + 1
        lines.append(f"{i} {y}")
        if i % 1000 == 999:
            lines.append("# block")
    code, out, err = run(korfit, ["line", "--ignore", "1", "--json"], ("\n".join(lines) + "\n").encode())
    check(code == 0, f"streaming: exit {code}: {err}")
    if code == 0:
        report = json.loads(out)
        check(report["input"]["records"] == n, f"streaming: {report['input']['records']} records")
        check(report["result"]["ignoredIndices"] == [outlier], f"streaming: left out {report['result']['ignoredIndices']}")
        check(report["leftOutLines"] == [line_of_outlier], f"streaming: line {report['leftOutLines']}, expected {line_of_outlier}")
        line = report["result"]["line"]
        check(math.isclose(line["sine"] / line["cosine"], 0.25, rel_tol=1e-9), f"streaming: slope {line}")


def install(build, prefix):
    import shutil
    shutil.rmtree(prefix, ignore_errors=True)
    subprocess.run(["cmake", "--install", build, "--prefix", prefix], check=True, stdout=subprocess.DEVNULL)
    return 0


def main():
    if sys.argv[1] == "install":
        return install(sys.argv[2], sys.argv[3])
    group, prefix = sys.argv[1], sys.argv[2]
    update = "--update" in sys.argv[3:]
    korfit = os.path.abspath(os.path.join(prefix, "bin", "korfit"))
    globals()["group_" + group](korfit, update)
    if failures:
        print(f"{len(failures)} failed checks in group {group}")
        return 1
    print(f"group {group}: all checks passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
