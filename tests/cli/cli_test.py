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


# The point where a deviation is largest is a matter of rounding noise when
# every deviation is (exact data): its line is compared only above that.
EXTREME = re.compile(r"^(peak|valley|largest)(\s+)(\S+) at line \d+ \(record \d+\)", re.M)


def without_noise_extremes(text):
    return EXTREME.sub(lambda m: m.group(0) if abs(float(m.group(3))) > ABS_TOL
                       else f"{m.group(1)}{m.group(2)}{m.group(3)} at line ? (record ?)", text)


def same_text(actual, expected):
    """Equal apart from numbers, which must be close."""
    actual, expected = without_noise_extremes(actual), without_noise_extremes(expected)
    split_a, split_e = NUMBER.split(actual), NUMBER.split(expected)
    numbers_a, numbers_e = NUMBER.findall(actual), NUMBER.findall(expected)
    if split_a != split_e or len(numbers_a) != len(numbers_e):
        return False
    return all(close(float(a), float(e)) for a, e in zip(numbers_a, numbers_e))


def same_json(a, e):
    if isinstance(e, dict) and "peakLine" in e and isinstance(a, dict):
        a, e = dict(a), dict(e)
        for side in ("peak", "valley"):
            for record in (a, e):
                if side in record and abs(record[side]) <= ABS_TOL:
                    record.pop(side + "Line", None)
                    record.pop(side + "Index", None)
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
    "line_outliers_zone": (["line", "--zone", "--ignore=2", "--threshold", "0.01", "line_outliers.txt"], 3),
    "line_vertical": (["line", "-"], 0),
    "line_semicolon_decimal_comma": (["line", "--decimal-comma", "line_semicolon.csv"], 0),
    "line_far_ignore2": (["line", "--ignore", "2", "line_far.txt"], 0),
    "line_one_point": (["line", "-"], 1),
    "circle_exact": (["circle", "circle_exact.txt"], 0),
    "circle_outliers_ignore2": (["circle", "--ignore", "2", "circle_arc_outliers.txt"], 0),
    "circle_taubin": (["circle", "--method", "taubin", "circle_arc_outliers.txt"], 0),
    "circle_weighted_pratt": (["circle", "--weights", "--method=pratt", "circle_weighted.txt"], 0),
    "circle_collinear": (["circle", "-"], 1),
    "circle_cmm_columns": (["circle", "--columns", "X,Y", "circle_cmm.csv"], 0),
    "ellipse_exact": (["ellipse", "ellipse_exact.txt"], 0),
    "ellipse_outliers_ignore2": (["ellipse", "--ignore", "2", "ellipse_outliers.txt"], 0),
    "ellipse_threshold": (["ellipse", "--threshold=1e-3", "ellipse_outliers.txt"], 3),
    "ellipse_fixed_point": (["ellipse", "--fixed-point", "ellipse_fixed.txt"], 0),
    "ellipse_collinear": (["ellipse", "-"], 1),
    "ellipse_fixed_point_range": (["ellipse", "--fixed-point", "-"], 1),
    "parabola_exact": (["parabola", "parabola_exact.txt"], 0),
    "parabola_weighted": (["parabola", "--weights", "--iterations", "3", "parabola_weighted.txt"], 0),
    "parabola_one_point": (["parabola", "-"], 1),
    "parabola_opens_down": (["parabola", "-"], 0),
    "parabola_iterations1": (["parabola", "--iterations", "1", "parabola_exact.txt"], 0),
    "p2p_rigid": (["p2p", "--rigid", "p2p_rigid.txt"], 0),
    "p2p_similarity_weighted": (["p2p", "--similarity", "--weights", "p2p_weighted.txt"], 0),
    "p2p_affine_threshold": (["p2p", "--threshold", "1e-3", "p2p_weighted.txt", "--weights"], 3),
    "p2p_too_few_pairs": (["p2p", "--dof", "3", "-"], 1),
    "p2l_affine": (["p2l", "p2l_affine.txt"], 0),
    "p2l_angles": (["p2l", "--angle", "p2l_angles.txt"], 0),
    "p2l_parallel_lines": (["p2l", "-"], 1),
}
GOLDEN_STDIN = {
    "line_vertical": b"2 5\n2 -1\n2 3\n2 0.5\n",
    # y = 3 - 0.5 (x - 1)^2: reported with a coefficient of 0.5 and the axis at -90 deg.
    "parabola_opens_down": b"".join(b"%r %r\n" % (x, 3 - 0.5 * (x - 1) ** 2) for x in (-2.0, -1.0, 0.0, 1.5, 2.0, 3.0, 4.5)),
    "line_one_point": b"1 2\n",
    "parabola_one_point": b"1 2\n",
    "circle_collinear": b"0 0\n1 1\n2 2\n3 3\n",
    "ellipse_collinear": b"".join(b"%d %d\n" % (i, 2 * i) for i in range(6)),
    # A centred coordinate of 1e9 counts overflows the fourth-power moments.
    "ellipse_fixed_point_range": b"0 0\n1000000000 0\n0 1000000000\n-1000000000 0\n0 -1000000000\n7 3\n",
    "p2p_too_few_pairs": b"0 0 1 1\n1 1 2 2\n",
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
EMPTY = "empty column (two separators in a row, or one at the start of the line)"
MORE_HINT = "--delimiter sets the separator, --skip N skips lines before the data"

# (arguments, stdin, the exact message on stderr); every one exits with 2.
ERROR_CASES = [
    (["line", "no_such_file.txt"], None, "korfit: cannot open 'no_such_file.txt': No such file or directory"),
    (["line"], b"1 2\n3 abc\n", "korfit: <stdin>:2:3: column 2 (y): expected a number, found 'abc'"),
    (["line"], b"1 2\n3\n", "korfit: <stdin>:2:2: expected 2 columns (x y), found 1 (separated by commas, tabs or "
                            "blanks); " + MORE_HINT),
    (["line"], b"1 2 3\n", "korfit: <stdin>:1:5: expected 2 columns (x y), found 3 (separated by blanks); choose 2 "
                          "of them with --columns (e.g. --columns 1,2)"),
    (["line"], b"1,,2\n", "korfit: <stdin>:1:3: " + EMPTY),
    (["line"], b"1 2\n1,2,,\n", "korfit: <stdin>:2:5: " + EMPTY),
    (["line"], b",1 2\n", "korfit: <stdin>:1:1: " + EMPTY),
    (["line"], b"1;;2\n", "korfit: <stdin>:1:3: " + EMPTY),
    (["line"], b"1;2;;\n", "korfit: <stdin>:1:5: " + EMPTY),
    (["line"], b"x;y\n1,5;2,5\n",
     "korfit: <stdin>:2:1: column 1 (x): expected a number, found '1,5' (a decimal comma: use --decimal-comma)"),
    (["line"], b"1;2\n3\n", "korfit: <stdin>:2:2: expected 2 columns (x y), found 1 (separated by ';'); " + MORE_HINT),
    (["line", "--decimal-comma"], b"1,5;2.5\n",
     "korfit: <stdin>:1:5: column 2 (y): expected a number with a decimal comma, found '2.5'"),
    (["line", "--delimiter", "|"], b"1|2|3\n", "korfit: <stdin>:1:5: expected 2 columns (x y), found 3 (separated by "
                                             "'|'); choose 2 of them with --columns (e.g. --columns 1,2)"),
    (["line", "--columns", "X,Q"], b"X,Y,Z\n1,2,3\n", "korfit: <stdin>:1: --columns: no column 'Q' in the header "
                                                     "(X, Y, Z)"),
    (["line", "--columns", "X,Y"], b"1,2,3\n",
     "korfit: <stdin>:1: --columns names the column 'X', but the first line with content is not a header (give "
     "column numbers, or --skip the lines before the header)"),
    (["line", "--columns", "1,3"], b"1,2,3\n4,5\n",
     "korfit: <stdin>:2:4: expected at least 3 columns for --columns 1,3, found 2 (separated by ','); " + MORE_HINT),
    (["line", "--skip", "1"], b"title\n1 2 3\n", "korfit: <stdin>:2:5: expected 2 columns (x y), found 3 (separated "
                                                "by blanks); choose 2 of them with --columns (e.g. --columns 1,2)"),
    (["line", "."], None, "korfit: '.' is a directory; give a file of records"),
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
    (["ellipse"], b"1 2 3\n", "korfit: <stdin>:1:5: expected 2 columns (x y), found 3 (separated by blanks); choose 2 "
                             "of them with --columns (e.g. --columns 1,2)"),
    (["p2p"], b"1 2 3\n", "korfit: <stdin>:1:6: expected 4 columns (x y u v), found 3 (separated by blanks); "
                         + MORE_HINT),
    (["p2p", "--weights"], b"1 2 3 4\n",
     "korfit: <stdin>:1:8: expected 5 columns (x y u v w), found 4 (separated by blanks); " + MORE_HINT),
    (["p2p", "--weights"], b"1 2 3 4 heavy\n", "korfit: <stdin>:1:9: column 5 (w): expected a number, found 'heavy'"),
    (["p2l"], b"1 2 0 0 5\n",
     "korfit: <stdin>:1:5: columns 3 to 4 (c s): the direction (c, s) must have a length (it is (0, 0))"),
    (["p2l", "--angle"], b"1 2 0 0 5\n", "korfit: <stdin>:1:9: expected 4 columns (x y angle_deg d), found 5 (separated "
                                        "by blanks); choose 4 of them with --columns (e.g. --columns 1,2,3,4)"),
    (["p2l", "--angle", "--weights"], b"1 2 30 1\n",
     "korfit: <stdin>:1:9: expected 5 columns (x y angle_deg d w), found 4 (separated by blanks); " + MORE_HINT),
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
        check(code == 2 and err == f"korfit: {path}:4:5: expected 2 columns (x y), found 3 (separated by ','); choose 2 "
              "of them with --columns (e.g. --columns 1,2)\n", f"named file: {err!r}")


FAMILIES = ["line", "circle", "ellipse", "parabola", "p2p", "p2l"]
# The form evaluations, where the build has the form library.
if os.environ.get("KORFIT_CLI_FORM") == "1":
    FAMILIES += ["roundness", "straightness"]

# (arguments, stdin, exit status, a line stderr must hold)
USAGE_CASES = [
    ([], b"", 2, "usage: korfit FAMILY [options] [FILE|-]"),
    (["--bogus"], b"", 2, "korfit: unknown option '--bogus' (a family comes first)"),
    (["lines"], b"", 2, f"korfit: unknown family 'lines' (families: {', '.join(FAMILIES)})"),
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
    # Values the fit would refuse are usage errors, caught before anything is read or fitted.
    (["circle", "--method", "pratt", "--ignore", "1"], b"0 0\n1 0\n0 1\n1 1\n", 2,
     "korfit circle: --ignore needs the point-based fit (--method kasa), not --method pratt"),
    (["circle", "--weights", "--ignore", "1"], b"", 2,
     "korfit circle: --ignore and --weights do not go together (the weighted fit keeps every point)"),
    (["circle", "--radius", "5", "--method", "taubin"], b"", 2,
     "korfit circle: --radius with --method taubin needs --refine (the algebraic fits do not hold a radius)"),
    (["circle", "--radius", "-1"], b"0 0\n1 0\n0 1\n", 2, "korfit circle: --radius expects a radius of 0 or more, not '-1'"),
    (["circle", "--ignore", "1"], b"0 0\n1 0\n0 1\n", 2,
     "korfit circle: --ignore 1 leaves 2 of 3 points, and a circle needs at least 3: use --ignore 0 at most"),
    (["line", "--ignore", "5"], b"0 0\n1 0\n2 0\n3 1\n", 2,
     "korfit line: --ignore 5 leaves 0 of 4 points, and a line needs at least 2: use --ignore 2 at most"),
    (["line", "--ignore", "2"], b"0 0\n1 0\n2 0\n3 1\n", 0, "korfit line: nothing"),
    (["line", "--columns", "1"], b"", 2, "korfit line: --columns names 1 columns, and the records need 2 (x y)"),
    (["line", "--columns", "0,1"], b"", 2, "korfit line: --columns: column numbers count from 1, not '0'"),
    (["line", "--columns", "1,,2"], b"", 2,
     "korfit line: --columns expects column numbers (from 1) or header names separated by commas, not '1,,2'"),
    (["line", "--skip", "-2"], b"", 2, "korfit line: --skip expects a number of lines, 0 or more, not '-2'"),
    (["line", "--delimiter", "ab"], b"", 2,
     "korfit line: --delimiter expects one character, tab, space, comma, semicolon or auto, not 'ab'"),
    (["line", "--delimiter", "."], b"", 2,
     "korfit line: --delimiter cannot be '.' (a part of numbers or the comment sign)"),
    (["line", "--decimal-comma", "--delimiter", ","], b"", 2,
     "korfit line: --decimal-comma and --delimiter ',' together leave no way to tell the columns apart"),
    # Fitted but not accepted: exit 3, named on stderr; the report is printed as usual.
    (["line", "--threshold", "0.001"], b"0 0\n1 0.1\n2 0\n3 0.1\n", 3,
     "korfit: the line fit finished but is not accepted (rms above the threshold)"),
    (["circle", "--threshold", "0"], b"1 0\n0 1.1\n-1 0\n0 -1\n", 3,
     "korfit: the circle fit finished but is not accepted (rms above the threshold)"),
    (["circle", "--weights"], b"0 0 1\n1 0 -1\n0 1 1\n", 1,
     "korfit: the circle fit failed: kmath_errNegativeWeight (0x80000B25)"),
    (["ellipse", "--ignore", "-1"], b"0 0\n1 0\n", 2,
     "korfit ellipse: --ignore expects the number of points to leave out, 0 or more, not '-1'"),
    (["ellipse", "--threshold", "-1"], b"0 0\n1 0\n", 2, "korfit ellipse: --threshold expects an rms of 0 or more, not '-1'"),
    (["ellipse", "--ignore", "2"], b"0 0\n1 0\n0 1\n1 1\n2 3\n3 1\n", 2,
     "korfit ellipse: --ignore 2 leaves 4 of 6 points, and an ellipse needs at least 5: use --ignore 1 at most"),
    (["ellipse", "--ignore", "x"], b"", 2, "korfit ellipse: --ignore expects a whole number (32-bit), not 'x'"),
    (["ellipse", "--fixed-point=1"], b"", 2, "korfit ellipse: --fixed-point takes no value"),
    (["parabola", "--iterations", "1.5"], b"", 2,
     "korfit parabola: --iterations expects a whole number (32-bit), not '1.5'"),
    (["parabola", "--iterations", "0"], b"0 0\n1 1\n2 4\n", 2, "korfit parabola: --iterations expects 1 or more, not '0'"),
    (["parabola", "--weights"], b"0 0 1\n1 1 1\n2 4 nan\n", 2,
     "korfit: <stdin>:3:5: column 3 (w): expected a finite number, found 'nan'"),
    (["p2p", "--dof", "x"], b"", 2, "korfit p2p: --dof expects a whole number (32-bit), not 'x'"),
    (["demo", "a", "b"], b"", 2, "usage: korfit demo [DIR]"),
    (["line", "--ignore", "-1"], b"0 0\n1 1\n", 2,
     "korfit line: --ignore expects the number of points to leave out, 0 or more, not '-1'"),
    (["line", "--threshold", "-1"], b"0 0\n1 1\n", 2, "korfit line: --threshold expects an rms of 0 or more, not '-1'"),
    (["p2p", "--dof", "7"], b"0 0 0 0\n1 0 1 0\n0 1 0 1\n", 2,
     "korfit p2p: --dof expects 3 (rigid), 4 (similarity), 5 (axis-scaled) or 6 (affine), not '7'"),
    (["p2l", "--dof", "3"], b"0 0 1 0 0\n", 2, "korfit p2l: --dof: the point-to-line fit is affine only (6), not '3'"),
    # The library's own checks: the fit names its status.
    (["p2p", "--weights"], b"0 0 0 0 0\n1 0 1 0 0\n0 1 0 1 0\n", 1,
     "korfit: the p2p fit failed: kmath_errUnderdetermined (0x80000B28)"),
]


def group_usage(korfit, update):
    for args, stdin, status, line in USAGE_CASES:
        code, out, err = run(korfit, args, stdin)
        check(code == status, f"{args}: exit {code}, expected {status}; stderr {err!r}")
        if status == 0:
            check(err == "", f"{args}: stderr {err!r}")
        else:
            check(line in err.splitlines(), f"{args}: stderr lacks {line!r}:\n{err}")
        if status == 2:
            check(out == "", f"{args}: a usage error prints no report: {out!r}")
        if status == 3:
            check(re.search(r"^accepted\s+no \(threshold", out, re.M) is not None, f"{args}: report {out!r}")
    code, out, err = run(korfit, ["--version"])
    check(code == 0 and re.fullmatch(r"korfit \d+\.\d+\.\d+\n", out) is not None, f"--version: {out!r}")
    code, out, err = run(korfit, ["--help"])
    check(code == 0 and err == "", f"--help: exit {code}, stderr {err!r}")
    check("3 fitted but not accepted" in out.replace("\n", " "), f"--help documents exit 3: {out}")
    listed = re.findall(r"^  (\S+)\s{2,}\S", out, re.M)
    check(listed == FAMILIES, f"--help lists the families {listed}, expected {FAMILIES}")
    for family in FAMILIES:
        code, out, err = run(korfit, [family, "--help"])
        check(code == 0 and out.startswith(f"usage: korfit {family} [options] [FILE|-]\n"), f"{family} --help")
        # An option's help runs on over lines indented under it.
        options = [(m.group(1), " ".join(m.group(2).split()))
                   for m in re.finditer(r"^  (--[a-z-]+)(?: [A-Z]+)?\s+(.*(?:\n {20}\S.*)*)$", out, re.M)]
        check(all(len(line) <= 100 for line in out.splitlines()), f"{family} --help: lines over 100 characters")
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
    check({"plot", "fit", "points", "left-out", "legend", "residuals", "deviations"} <= groups.keys(),
          f"{name}: groups {groups.keys()}")
    frames = {r.get("id"): [float(r.get(k)) for k in ("x", "y", "width", "height")] for r in root.iter(SVG_NS + "rect")
              if r.get("id")}
    check({"fit-frame", "deviation-frame"} <= frames.keys(), f"{name}: frames {frames.keys()}")
    fx, fy, fw, fh = frames.get("fit-frame", [0, 0, width, height])
    dx, dy, dw, dh = frames.get("deviation-frame", [0, 0, width, height])
    check(fy + fh <= dy and dy + dh <= height, f"{name}: the deviation panel lies below the fit panel")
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
        if style == "deviations":
            continue
        if style == "left-out":
            check(len(crosses) == count, f"{name}: {len(crosses)} left-out crosses, expected {count}")
        elif style == "fit":
            shapes = [e.tag.replace(SVG_NS, "") for e in groups["fit"]]
            check(shapes == count, f"{name}: fit elements {shapes}, expected {count}")
        else:
            check(markers.get(style, 0) == count, f"{name}: {markers.get(style, 0)} {style} markers, expected {count}")
    # Every marker inside the fit panel's frame, and the data spread over it:
    # the scaling works for any coordinate range.
    check(all(math.isfinite(v) for v in xs + ys), f"{name}: non-finite coordinates")
    check(all(fx <= x <= fx + fw for x in xs) and all(fy <= y <= fy + fh for y in ys),
          f"{name}: markers outside the fit panel")
    # The deviation markers inside theirs, one per kept point after a success.
    devs = [(float(c.get("cx")), float(c.get("cy"))) for c in groups.get("deviations", []).iter(SVG_NS + "circle")
            if c.get("class") == "deviation"]
    check(all(dx <= x <= dx + dw and dy <= y <= dy + dh for x, y in devs), f"{name}: deviations outside their panel")
    if "deviations" in expect:
        check(len(devs) == expect["deviations"], f"{name}: {len(devs)} deviation markers, expected {expect['deviations']}")
    magnification = " ".join(t.text or "" for t in groups.get("deviations", []).iter(SVG_NS + "text"))
    if expect.get("fit"):
        check(re.search(r"magnified x\d|one deviation per record", magnification) is not None,
              f"{name}: the deviation panel states no magnification: {magnification!r}")
    if len(set(zip(xs, ys))) > 1:
        check(max(xs) - min(xs) > 300 or max(ys) - min(ys) > 300, f"{name}: data not scaled to the plot")
    for element in groups["fit"].iter():
        values = svg_numbers(element, ["x1", "y1", "x2", "y2", "cx", "cy", "r"])
        values += [float(v) for v in re.split(r"[\s,]+", (element.get("points") or "").strip()) if v]
        check(all(math.isfinite(v) for v in values), f"{name}: non-finite shape coordinates")
    texts = [t.text or "" for t in groups["legend"].iter(SVG_NS + "text")]
    # Captions fit the page: wrapped at 118 characters of 13 px sans (at most about 7 px each).
    check(all(len(t) <= 118 for t in texts), f"{name}: legend lines too long for the page: {texts}")
    legend = " ".join(texts)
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
                 {"point": 10, "left-out": 2, "fit": ["line"], "deviations": 10}, ["line fit", "rms"]),
        "line_zone": (["line", "--zone", "line_exact.csv"], None,
                      {"point": 6, "left-out": 0, "fit": ["line", "line", "line"]}, ["minimum zone", "half width"]),
        "line_far": (["line", "--ignore", "2", "-"], transformed("line_outliers.txt", lambda r: [r[0] + offset, r[1] + offset]),
                     {"point": 10, "left-out": 2, "fit": ["line"]}, ["line fit"]),
        "line_tiny": (["line", "--ignore", "2", "-"], transformed("line_outliers.txt", lambda r: [r[0] * tiny, r[1] * tiny]),
                      {"point": 10, "left-out": 2, "fit": ["line"]}, ["line fit"]),
        "line_failed": (["line", "-"], b"1 2\n", {"point": 1, "fit": []}, ["kmath_errDegenerate"]),
        "circle": (["circle", "--ignore", "2", "circle_arc_outliers.txt"], None,
                   {"point": 14, "left-out": 2, "fit": ["circle"], "deviations": 14}, ["circle fit", "center", "radius", "roundness", "rms"]),
        "circle_far": (["circle", "--ignore", "2", "-"],
                       transformed("circle_arc_outliers.txt", lambda r: [r[0] + offset, r[1] + offset]),
                       {"point": 14, "left-out": 2, "fit": ["circle"]}, ["circle fit"]),
        "circle_tiny": (["circle", "--ignore", "2", "-"],
                        transformed("circle_arc_outliers.txt", lambda r: [r[0] * tiny, r[1] * tiny]),
                        {"point": 14, "left-out": 2, "fit": ["circle"]}, ["circle fit"]),
        "ellipse": (["ellipse", "--ignore", "2", "ellipse_outliers.txt"], None,
                    {"point": 12, "left-out": 2, "fit": ["polygon"]},
                    ["ellipse fit", "center", "semi-axes", "major axis at -60 deg", "rms"]),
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
        # A long title (a long path) is shortened on the page, kept whole in <title>.
        deep = os.path.join(tmp, "a" * 60, "b" * 60)
        os.makedirs(deep)
        long_input = os.path.join(deep, "points.txt")
        with open(long_input, "w") as f:
            f.write("0 0\n1 1\n2 2.1\n")
        path = os.path.join(tmp, "long.svg")
        code, _, err = run(korfit, ["line", long_input, "--svg", path])
        root = ET.parse(path).getroot()
        shown = [t.text for t in root.iter(SVG_NS + "text")][0]
        check(code == 0 and len(shown) <= 118 and shown.endswith("points.txt") and
              root.find(SVG_NS + "title").text.endswith(long_input), f"long title: {shown!r}")
        # --svg - writes the picture to standard output and the report to standard error.
        code, out, err = run(korfit, ["circle", "--svg", "-", "circle_exact.txt"])
        check(code == 0 and out.startswith("<?xml") and re.search(r"^radius\s", err, re.M) is not None,
              f"--svg -: exit {code}, stdout {out[:40]!r}, stderr {err!r}")
        path = os.path.join(tmp, "stdout.svg")
        with open(path, "w") as f:
            f.write(out)
        check_svg(path, "stdout", {"point": 8, "fit": ["circle"]})
        # A large input draws a subsample and says so.
        path = os.path.join(tmp, "large.svg")
        big = "".join(f"{i} {0.5 * i + (i % 7) * 0.01}\n" for i in range(60000)).encode()
        code, _, err = run(korfit, ["line", "--svg", path], big)
        check(code == 0, f"svg large: {err}")
        legend = check_svg(path, "large", {"point": 20000})
        check(legend is not None and "1 in 3 of 60000 point markers drawn" in legend, f"svg large legend: {legend}")


# The same five points written as instruments and spreadsheets export them:
# every variant must give the fit of the plain file, to the bit.
PLAIN = b"0 1\n1 1.5\n2 2.25\n3 2.5\n4 3.5\n"
DIALECTS = [
    ("xyz csv by name", ["--columns", "X,Y"], b"X,Y,Z\n0,1,9\n1,1.5,9\n2,2.25,9\n3,2.5,9\n4,3.5,9\n"),
    ("xyz csv by name, other case", ["--columns", "x,y"], b"X,Y,Z\n0,1,9\n1,1.5,9\n2,2.25,9\n3,2.5,9\n4,3.5,9\n"),
    ("columns by number, reordered", ["--columns=3,1"], b"1 9 0\n1.5 9 1\n2.25 9 2\n2.5 9 3\n3.5 9 4\n"),
    ("two-line header skipped", ["--skip", "2"], b"Profile 7\nunit: mm\n0 1\n1 1.5\n2 2.25\n3 2.5\n4 3.5\n"),
    ("skip, then a header", ["--skip=1"], b"run 3\nx y\n0 1\n1 1.5\n2 2.25\n3 2.5\n4 3.5\n"),
    ("trailing separator", [], b"x,y,\n0,1,\n1,1.5,\n2,2.25,\n3,2.5,\n4,3.5,\n"),
    ("windows line ends", [], b"x,y\r\n0,1\r\n1,1.5\r\n2,2.25\r\n3,2.5\r\n4,3.5\r\n"),
    ("semicolons and decimal commas", ["--decimal-comma"], b"x;y\n0;1\n1;1,5\n2;2,25\n3;2,5\n4;3,5\n"),
    ("semicolons, trailing one", [], b"0;1;\n1;1.5;\n2;2.25;\n3;2.5;\n4;3.5;\n"),
    ("tabs and decimal commas", ["--decimal-comma", "--delimiter", "tab"], b"0\t1\n1\t1,5\n2\t2,25\n3\t2,5\n4\t3,5\n"),
    ("a chosen delimiter", ["--delimiter", "|"], b"0 | 1\n1|1.5\n2|2.25\n3|2.5\n4|3.5\n"),
]


def group_input(korfit, update):
    code, expected, err = run(korfit, ["line", "--json"], PLAIN)
    check(code == 0, f"plain: {err}")
    expected_result = json.loads(expected)["result"] if code == 0 else None
    for name, args, text in DIALECTS:
        code, out, err = run(korfit, ["line", "--json"] + args, text)
        check(code == 0, f"{name}: exit {code}: {err}")
        if code == 0:
            report = json.loads(out)
            check(report["result"] == expected_result, f"{name}: {report['result']} != {expected_result}")
            check(report["input"]["records"] == 5, f"{name}: {report['input']['records']} records")
    # The CMM export of the samples: X,Y,Z with Windows line ends.
    samples = os.path.join(HERE, "..", "..", "examples", "data")
    code, out, err = run(korfit, ["circle", "--columns", "X,Y", os.path.join(samples, "bore_cmm.csv")])
    check(code == 0 and re.search(r"^radius\s+12\.50", out, re.M) is not None, f"bore_cmm.csv: {out} {err}")


def decoded_png(path):
    """The PNG's pixels as a (height, width, 3) array of ints."""
    from PIL import Image
    with Image.open(path) as image:
        return numpy.ascontiguousarray(numpy.asarray(image.convert("RGB")).astype(numpy.int16))


# Colours of the picture's styles (the fit, the deviations, the blue and the
# orange markers), as the renderer paints a line's or a dot's core.
GREEN, PURPLE, BLUE, ORANGE = (0x17, 0x8A, 0x3C), (0x7A, 0x1F, 0xA2), (0x1F, 0x5F, 0xA8), (0xD0, 0x66, 0x1C)
RED = (0xC4, 0x1E, 0x1E)  # the minimum-zone references


def near(image, colour):
    """Where the image holds the colour (within the renderer's blending);
    channel by channel, which is much faster than a reduction over them."""
    mask = numpy.abs(image[:, :, 0] - colour[0]) <= 40
    for channel in (1, 2):
        mask &= numpy.abs(image[:, :, channel] - colour[channel]) <= 40
    return mask


def group_render(korfit, update):
    global numpy
    import numpy
    """Each demo picture rendered by a real SVG renderer, then its pixels
    read: the fitted shape (or the markers) inside the fit panel's frame,
    the deviations inside the deviation panel's frame, nothing of either
    drawn outside them above the legend."""
    import shutil
    renderer = shutil.which("rsvg-convert")
    check(renderer is not None, "rsvg-convert missing (librsvg2-bin: bash scripts/setup.sh)")
    if renderer is None:
        return
    with tempfile.TemporaryDirectory() as tmp:
        code, out, err = run(korfit, ["demo", tmp])
        check(code == 0, f"demo: {err}")
        for picture in sorted(re.findall(r"^picture  (.*)$", out, re.M)):
            name = os.path.basename(picture)
            png = picture[:-4] + ".png"
            process = subprocess.run([renderer, picture, "-o", png], capture_output=True)
            check(process.returncode == 0 and process.stderr == b"" and process.stdout == b"",
                  f"{name}: rsvg-convert exit {process.returncode}, said {process.stderr!r}")
            if process.returncode != 0:
                continue
            root = ET.parse(picture).getroot()
            frames = {r.get("id"): [float(r.get(k)) for k in ("x", "y", "width", "height")]
                      for r in root.iter(SVG_NS + "rect") if r.get("id")}
            legend_top = min(float(t.get("y")) for t in root.find(f".//{SVG_NS}g[@id='legend']").iter(SVG_NS + "text")) - 14
            image = decoded_png(png)
            check(image.shape[1::-1] == (round(float(root.get("width"))), round(float(root.get("height")))),
                  f"{name}: rendered {image.shape}")
            top = int(legend_top)

            def region(frame):
                mask = numpy.zeros(image.shape[:2], dtype=bool)
                fx, fy, fw, fh = frame
                mask[max(0, int(fy) - 1):int(fy + fh) + 2, max(0, int(fx) - 1):int(fx + fw) + 2] = True
                return mask

            above_legend = numpy.zeros(image.shape[:2], dtype=bool)
            above_legend[:top, :] = True
            fit_area, deviation_area = region(frames["fit-frame"]), region(frames["deviation-frame"])
            shape_colours = ((BLUE, ORANGE) if name.startswith(("p2p", "p2l")) else
                             (GREEN, RED, BLUE, ORANGE) if name.startswith(("roundness", "straightness")) else (GREEN,))
            shape = numpy.zeros(image.shape[:2], dtype=bool)
            for colour in shape_colours:
                shape |= near(image, colour)
            purple, green = near(image, PURPLE) & above_legend, near(image, GREEN) & above_legend
            fit_pixels = int((shape & fit_area).sum())
            deviation_pixels = int((purple & deviation_area).sum())
            stray = int((purple & ~deviation_area).sum() + (green & ~(fit_area | deviation_area)).sum())
            # Nothing is cut at the page's edges: the outermost pixels are background.
            edges = numpy.concatenate([image[0], image[-1], image[:, 0], image[:, -1]])
            check(int((numpy.abs(edges - 255).max(axis=1) > 60).sum()) == 0, f"{name}: drawing cut at the page's edge")
            check(fit_pixels > 300, f"{name}: the fit panel shows {fit_pixels} pixels of the fit")
            check(deviation_pixels > 100, f"{name}: the deviation panel shows {deviation_pixels} pixels")
            check(stray == 0, f"{name}: {stray} pixels of the drawing outside the frames")


# Samples and the figures of the JSON report that move with the data
# ("length": scale with it; "point": scale and move; "same": neither).
SAMPLES = os.path.join("..", "..", "..", "examples", "data")
INVARIANCE_CASES = [
    ("line", ["--ignore", "2"], os.path.join(SAMPLES, "straightness_profile.txt"),
     {"derived.point": "point", "deviations.peak": "length", "deviations.valley": "length", "result.rms": "length",
      "derived.angleDegrees": "same"}),
    ("line", ["--zone", "--ignore", "2"], os.path.join(SAMPLES, "straightness_profile.txt"),
     {"derived.zoneWidth": "length", "derived.halfWidth": "length", "deviations.peak": "length",
      "derived.point": "point"}),
    ("circle", ["--ignore", "3"], os.path.join(SAMPLES, "arc_outliers.txt"),
     {"result.center": "point", "result.radius": "length", "derived.roundness": "length",
      "deviations.peak": "length", "deviations.valley": "length"}),
    ("ellipse", ["--ignore", "1"], os.path.join(SAMPLES, "ellipse_far.txt"),
     {"derived.center": "point", "derived.majorSemiAxis": "length", "deviations.peak": "length",
      "deviations.valley": "length", "derived.angleDegrees": "same"}),
    ("parabola", [], os.path.join(SAMPLES, "parabola_profile.txt"),
     {"derived.vertex": "point", "derived.focalLength": "length", "deviations.peak": "length",
      "deviations.valley": "length", "derived.axisAngleDegrees": "same"}),
]


def field(report, path):
    value = report
    for key in path.split("."):
        value = value[key]
    return value


def group_invariance(korfit, update):
    """The derived figures follow the data: translated by 1e6 and 1e8 they
    move with it (to the rounding of the coordinates), scaled by 2^-20 and
    2^20 they scale with it, and the extremes stay on the same lines."""
    for family, args, path, fields in INVARIANCE_CASES:
        columns = 2
        base_text = transformed(path, lambda r: r[:columns])
        code, out, err = run(korfit, [family, "--json"] + args, base_text)
        check(code == 0, f"{family} {path}: {err}")
        if code != 0:
            continue
        base = json.loads(out)
        for kind, amount in (("shift", 1e6), ("shift", 1e8), ("scale", 2.0 ** -20), ("scale", 2.0 ** 20)):
            if kind == "shift":
                text = transformed(path, lambda r: [r[0] + amount, r[1] - amount] + r[2:columns])
            else:
                text = transformed(path, lambda r: [r[0] * amount, r[1] * amount] + r[2:columns])
            code, out, err = run(korfit, [family, "--json"] + args, text)
            check(code == 0, f"{family} {kind} {amount}: {err}")
            if code != 0:
                continue
            moved = json.loads(out)
            name = f"{family} {' '.join(args)} {kind} {amount:g}"
            # Rounding of coordinates of size `amount` against the sample's unit spread.
            slack = 1e-9 if kind == "scale" else 2e-14 * amount
            for key, how in fields.items():
                a, b = field(base, key), field(moved, key)
                if how == "point":
                    expect = ([a["x"] + amount, a["y"] - amount] if kind == "shift"
                              else [a["x"] * amount, a["y"] * amount])
                    got = [b["x"], b["y"]]
                    unit = amount if kind == "scale" else 1.0
                    check(all(abs(g - e) <= slack * unit + 1e-9 * unit for g, e in zip(got, expect)),
                          f"{name}: {key} {got}, expected {expect}")
                elif how == "length":
                    expect = a * amount if kind == "scale" else a
                    unit = amount if kind == "scale" else 1.0
                    check(abs(b - expect) <= slack * unit + 1e-9 * abs(expect),
                          f"{name}: {key} {b}, expected {expect}")
                else:
                    check(abs(b - a) <= 1e-6, f"{name}: {key} {b}, expected {a}")
            # The minimum zone touches two points on one of its edges: which is
            # the extreme there is a tie that rounding decides.
            for side in ("peakLine", "valleyLine") if "--zone" not in args else ():
                check(moved["deviations"].get(side) == base["deviations"].get(side),
                      f"{name}: {side} {moved['deviations'].get(side)} != {base['deviations'].get(side)}")


def lobed_profile(offset=(0.0, 0.0), scale=1.0, radius=25.0, lobe=0.004):
    """A profile of 36 points r = R + A cos(3 t) at every 10 degrees: its
    peaks and valleys are sampled, so the references are known exactly:
    least squares R about the origin, minimum zone 2A wide, circumscribed
    R + A through the three peaks, inscribed R - A through the valleys."""
    rows = []
    for k in range(36):
        t = math.radians(10 * k)
        r = radius + lobe * math.cos(3 * t)
        rows.append(f"{offset[0] + scale * r * math.cos(t)!r} {offset[1] + scale * r * math.sin(t)!r}\n")
    return "".join(rows).encode()


def zigzag_profile(angle=0.0, offset=(0.0, 0.0), height=0.003):
    """Points along a line turned by `angle`, alternately `height` above and
    below it: both references are the line itself, STRt = 2 * height."""
    c, s = math.cos(angle), math.sin(angle)
    rows = []
    for i in range(21):
        u, v = 5.0 * i, height * (1 if i % 2 else -1)
        rows.append(f"{offset[0] + u * c - v * s!r} {offset[1] + u * s + v * c!r}\n")
    return "".join(rows).encode()


def group_form(korfit, update):
    R, A = 25.0, 0.004
    for name, offset, scale in (("plain", (0, 0), 1.0), ("far", (1e6, -1e6), 1.0), ("tiny", (0, 0), 2.0 ** -20),
                                ("huge", (0, 0), 2.0 ** 20)):
        code, out, err = run(korfit, ["roundness", "--reference", "all", "--json"], lobed_profile(offset, scale, R, A))
        check(code == 0, f"roundness {name}: exit {code}: {err}")
        if code != 0:
            continue
        results = {r["referenceName"]: r for r in json.loads(out)["results"]}
        check(list(results) == ["ls", "mz", "mi", "mc"], f"roundness {name}: references {list(results)}")
        tol = 1e-9 * scale * R + 1e-15 * max(abs(offset[0]), abs(offset[1])) * 8
        expected = {"ls": ("radius", R), "mz": ("ront", 2 * A), "mi": ("radius", R - A), "mc": ("radius", R + A)}
        for ref, (key, value) in expected.items():
            got = results[ref][key]
            check(abs(got - value * scale) <= tol, f"roundness {name} {ref}: {key} {got}, expected {value * scale}")
            center = results[ref]["center"]
            check(abs(center["x"] - offset[0]) <= tol and abs(center["y"] - offset[1]) <= tol,
                  f"roundness {name} {ref}: center {center}, expected {offset}")
        # The contacts: the three peaks (lines 1, 13, 25) on the circumscribed
        # circle, the valleys on the inscribed one, alternating on the zone.
        peaks, valleys = {1, 13, 25}, {7, 19, 31}
        mc_lines = {c["line"] for c in results["mc"]["contacts"]}
        mi_lines = {c["line"] for c in results["mi"]["contacts"]}
        check(len(mc_lines) >= 2 and mc_lines <= peaks, f"roundness {name}: mc contacts {mc_lines}")
        check(len(mi_lines) >= 3 and mi_lines <= valleys, f"roundness {name}: mi contacts {mi_lines}")
        sides = [c["sideName"] for c in results["mz"]["contacts"]]
        check(sorted(sides) == ["inner", "inner", "outer", "outer"], f"roundness {name}: mz sides {sides}")
        check(all(r["certified"] for r in results.values()), f"roundness {name}: a certificate does not hold")
    # The text report names every figure.
    code, out, err = run(korfit, ["roundness", "--reference", "mz"], lobed_profile())
    for row in ("reference", "center", "radius", "inner radius", "outer radius", "RONt", "RONp", "RONv", "RONq",
                "contacts", "certificate", "peak", "valley"):
        check(re.search(rf"^{row}\s", out, re.M) is not None, f"roundness text: no {row!r} row:\n{out}")

    for name, angle, offset in (("flat", 0.0, (0, 0)), ("turned", 0.7, (0, 0)), ("far", -1.2, (1e8, 1e8))):
        code, out, err = run(korfit, ["straightness", "--reference", "all", "--json"],
                             zigzag_profile(angle, offset, 0.003))
        check(code == 0, f"straightness {name}: exit {code}: {err}")
        if code != 0:
            continue
        results = {r["referenceName"]: r for r in json.loads(out)["results"]}
        tol = 1e-9 + 1e-15 * abs(offset[0]) * 8
        for ref in ("ls", "mz"):
            check(abs(results[ref]["strt"] - 0.006) <= tol, f"straightness {name} {ref}: STRt {results[ref]['strt']}")
            turn = math.remainder(results[ref]["angle"] - angle, math.pi)
            check(abs(turn) <= 1e-9, f"straightness {name} {ref}: angle {results[ref]['angle']}, expected {angle}")
        check(len(results["mz"]["contacts"]) == 3 and results["mz"]["certified"], f"straightness {name}: mz contacts")

    # Usage errors before anything is evaluated, failures with the form library's status names.
    for args, stdin, status, line in [
        (["roundness", "--reference", "lsq"], b"", 2, "korfit roundness: --reference expects ls, mz, mi, mc, or all, "
                                                      "not 'lsq'"),
        (["roundness", "--reference", "mz", "--weights"], b"", 2,
         "korfit roundness: --weights takes --reference ls only (the other references hold every point)"),
        (["straightness", "--reference", "mi"], b"", 2, "korfit straightness: --reference expects ls, mz, or all, "
                                                        "not 'mi'"),
        (["roundness", "--reference", "mc"], b"0 0\n1 1\n", 1,
         "korfit: the roundness fit failed: kform_errTooFewPoints (0x80000C01)"),
        (["roundness", "--reference", "mi"], b"0 0\n1 0\n2 0\n3 0\n", 1,
         "korfit: the roundness fit failed: kform_errCollinear (0x80000C07)"),
    ]:
        code, out, err = run(korfit, args, stdin)
        check(code == status and line in err.splitlines(), f"{args}: exit {code}, stderr {err!r}")

    # The pictures: the reference circles and lines among the magnified
    # deviations, the contacts marked, the magnification and a scale stated.
    with tempfile.TemporaryDirectory() as tmp:
        for family, stdin, references in (("roundness", lobed_profile(), ["reference-ls", "reference-mz",
                                                                         "reference-mi", "reference-mc"]),
                                          ("straightness", zigzag_profile(0.3), ["reference-ls", "reference-mz"])):
            path = os.path.join(tmp, family + ".svg")
            code, out, err = run(korfit, [family, "--reference", "all", "--svg", path], stdin)
            check(code == 0, f"{family} svg: {err}")
            root = ET.parse(path).getroot()
            panel = root.find(f".//{SVG_NS}g[@id='deviations']")
            drawn = {e.get("class") for e in panel.iter() if e.get("class", "").startswith("reference-")}
            check(set(references) <= drawn, f"{family} svg: reference curves {drawn}")
            # Every contact ringed once: the lobes' three peaks and three valleys, the zone's three points.
            contacts = [e for e in panel.iter(SVG_NS + "circle") if e.get("class") == "contact"]
            check(len(contacts) == (6 if family == "roundness" else 3), f"{family} svg: {len(contacts)} contacts marked")
            text = " ".join(t.text or "" for t in panel.iter(SVG_NS + "text"))
            check("magnified x" in text, f"{family} svg: no magnification: {text!r}")
            if family == "roundness":
                check("(radial deviation, the data's unit)" in text, f"roundness svg: no scale: {text!r}")
            check_svg(path, family, {})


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
        check(re.search(r"left out\s+3 points: lines 120, 173, 49", out) is not None, f"demo: profile spikes:\n{out}")
    # The README's program examples name files that exist.
    with open(os.path.join(HERE, "..", "..", "README.md")) as f:
        readme = f.read()
    section = readme[readme.index("## The korfit program"):readme.index("Benchmarks (Google Benchmark")]
    named = re.findall(r"examples/data/[\w.]+", section)
    check(len(named) > 0, "README: no sample files named")
    for path in named:
        check(os.path.exists(os.path.join(HERE, "..", "..", path)), f"README names {path}, which does not exist")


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
