"""Failure statuses become korfit.FitError; bad input raises TypeError/ValueError before any fit."""

import math
import pickle

import numpy as np
import pytest

import korfit

POINTS = np.array([[0.0, 0.0], [1.0, 0.1], [2.0, -0.1], [3.0, 0.0], [4.0, 0.2], [5.0, 0.1], [6.0, 0.0]])
LINES = np.array([[math.cos(a), math.sin(a), 0.5] for a in np.linspace(0.0, 3.0, 7)])

# (call, status name, status value): every family's parameter failures and a degenerate input
FAILURES = [
    (lambda: korfit.fit_line(POINTS, threshold=-1.0), "kmath_errRmsThreshold", -2147480799),
    (lambda: korfit.fit_line(POINTS, ignore=-1), "kmath_errIgnoreCount", -2147480798),
    (lambda: korfit.fit_line(POINTS[:1]), "kmath_errDegenerate", -2147482238),
    (lambda: korfit.fit_line(np.zeros((5, 2))), "kmath_errDegenerate", -2147482238),
    (lambda: korfit.fit_point_to_point(POINTS, POINTS, dof=7), "kmath_errBadMode", -2147480794),
    (lambda: korfit.fit_point_to_point(POINTS, POINTS, threshold=-0.5), "kmath_errRmsThreshold", -2147480799),
    (lambda: korfit.fit_point_to_point(POINTS[:2], POINTS[:2], dof="rigid"), "kmath_errUnderdetermined",
     -2147480792),
    (lambda: korfit.fit_point_to_point(POINTS, POINTS, weights=np.zeros(7)), "kmath_errUnderdetermined",
     -2147480792),
    (lambda: korfit.fit_point_to_line(POINTS, LINES, threshold=-1.0), "kmath_errRmsThreshold", -2147480799),
    (lambda: korfit.fit_point_to_line(POINTS[:3], LINES[:3]), "kmath_errMatrixSingular", -2147481295),
    (lambda: korfit.fit_circle(POINTS, method="pratt", ignore=1), "kmath_errParamCombination", -2147480785),
    (lambda: korfit.fit_parabola(POINTS, iterations=0), "kmath_errIterationCount", -2147480790),
]


@pytest.mark.parametrize("call,name,value", FAILURES)
def test_failure_status_raises_fit_error_with_name_and_value(call, name, value):
    with pytest.raises(korfit.FitError) as error:
        call()
    assert error.value.status == value
    assert error.value.status_name == name
    assert error.value.function.startswith("kmath_")
    assert name in str(error.value) and format(value & 0xFFFFFFFF, "08X") in str(error.value)


def test_numpy_scalars_are_accepted_as_arguments():
    fit = korfit.fit_line(POINTS, ignore=np.int64(1), zone=np.bool_(False), threshold=np.float32(1.0))
    assert fit.ignored.size == 1
    assert repr(korfit.fit_point_to_point(POINTS, POINTS, dof=np.int32(4))) == \
        repr(korfit.fit_point_to_point(POINTS, POINTS, dof=4))


def test_fit_error_is_a_value_error_and_pickles():
    assert issubclass(korfit.FitError, ValueError)
    assert korfit.FitError.__module__ == "korfit"
    with pytest.raises(ValueError):
        korfit.fit_line(POINTS[:1])
    try:
        korfit.fit_line(POINTS[:1])
    except korfit.FitError as error:
        copy = pickle.loads(pickle.dumps(error))
        assert (copy.status, copy.status_name, copy.function, str(copy)) == \
            (error.status, error.status_name, error.function, str(error))


# (call, exception type, words the message must hold); each also carries a
# parameter the library would refuse, so a FitError would mean the fit ran
BAD_INPUT = [
    (lambda: korfit.fit_line(np.zeros((4, 3)), threshold=-1.0), ValueError, "(N, 2)"),
    (lambda: korfit.fit_line(np.zeros(8), threshold=-1.0), ValueError, "got shape (8,)"),
    (lambda: korfit.fit_line([], threshold=-1.0), ValueError, "(N, 2)"),
    (lambda: korfit.fit_line(np.zeros((2, 2, 2)), threshold=-1.0), ValueError, "(N, 2)"),
    (lambda: korfit.fit_line([[1, 2], [3]], threshold=-1.0), ValueError, "points"),
    (lambda: korfit.fit_line("abc", threshold=-1.0), TypeError, "real numbers"),
    (lambda: korfit.fit_line(None, threshold=-1.0), TypeError, "real numbers"),
    (lambda: korfit.fit_line(np.zeros((3, 2), complex), threshold=-1.0), TypeError, "complex"),
    (lambda: korfit.fit_line(np.zeros((3, 2), bool), threshold=-1.0), TypeError, "bool"),
    (lambda: korfit.fit_line([[object(), 1]], threshold=-1.0), TypeError, "real numbers"),
    (lambda: korfit.fit_line(np.broadcast_to(np.zeros(2), (2 ** 31, 2)), threshold=-1.0), ValueError,
     "at most 2147483647"),
    (lambda: korfit.fit_line(POINTS, ignore=2 ** 31), ValueError, "int32"),
    (lambda: korfit.fit_line(POINTS, ignore=1.5), TypeError, ""),
    (lambda: korfit.fit_line(POINTS, threshold="x"), TypeError, ""),
    (lambda: korfit.fit_point_to_point(POINTS, POINTS[:5], dof=9), ValueError, "as many points"),
    (lambda: korfit.fit_point_to_point(POINTS, POINTS, weights=np.ones(6), dof=9), ValueError, "7 weights"),
    (lambda: korfit.fit_point_to_point(POINTS, POINTS, weights=np.ones((7, 1)), dof=9), ValueError, "1-D"),
    (lambda: korfit.fit_point_to_point(POINTS, POINTS, weights=["a"] * 7, dof=9), TypeError, "weights"),
    (lambda: korfit.fit_point_to_point(POINTS, POINTS, dof="shear"), ValueError, "'rigid'"),
    (lambda: korfit.fit_point_to_point(POINTS, POINTS, dof=6.0), TypeError, "dof"),
    (lambda: korfit.fit_point_to_point(POINTS, POINTS, dof=True), TypeError, "dof"),
    (lambda: korfit.fit_circle(POINTS, method="hyper", threshold=-1.0), ValueError, "'pratt'"),
    (lambda: korfit.fit_circle(POINTS, radius="2", threshold=-1.0), TypeError, "radius"),
    (lambda: korfit.fit_circle(POINTS, weights=np.ones(3), threshold=-1.0), ValueError, "7 weights"),
    (lambda: korfit.fit_parabola(POINTS, weights=np.ones(8), iterations=0), ValueError, "7 weights"),
    (lambda: korfit.fit_parabola("xy", iterations=0), TypeError, "real numbers"),
    (lambda: korfit.fit_point_to_line(POINTS, LINES[:, :2], threshold=-1.0), ValueError, "(N, 3)"),
    (lambda: korfit.fit_point_to_line(POINTS, LINES[:6], threshold=-1.0), ValueError, "one line per point"),
    (lambda: korfit.fit_point_to_line(POINTS, LINES * 2, threshold=-1.0), ValueError, "unit direction"),
    (lambda: korfit.fit_point_to_line(POINTS, np.full((7, 3), np.nan), threshold=-1.0), ValueError, "line 0"),
    (lambda: korfit.PointToLineAccumulator().add((1.0, 2.0, 3.0), (1.0, 0.0, 0.0)), ValueError, "point"),
    (lambda: korfit.PointToLineAccumulator().add((1.0, 2.0), (2.0, 0.0, 0.0)), ValueError, "unit direction"),
    (lambda: korfit.PointToLineAccumulator().add_many(POINTS, LINES[:3]), ValueError, "one line per point"),
    (lambda: korfit.PointToLineAccumulator().rms(np.eye(2)), ValueError, "3 x 3"),
]


@pytest.mark.parametrize("call,kind,words", BAD_INPUT)
def test_bad_input_is_refused_before_the_fit(call, kind, words):
    with pytest.raises(kind) as error:
        call()
    assert not isinstance(error.value, korfit.FitError)
    assert words in str(error.value)


def hostile_arrays():
    """Point sets that must never crash a fit: non-finite, huge, tiny, repeated, empty."""
    generator = np.random.default_rng(4242)
    yield np.zeros((0, 2))
    yield np.full((7, 2), np.nan)
    yield np.full((7, 2), np.inf)
    yield np.array([[np.inf, -np.inf]] * 3 + [[0.0, 1.0]] * 4)
    yield np.full((7, 2), 1e308)
    yield np.full((7, 2), 5e-324)
    yield np.tile([[1.0, 2.0]], (7, 1))
    for _ in range(20):
        values = generator.choice([0.0, 1.0, -1.0, 1e300, -1e-300, np.nan, np.inf, 3.5], size=(7, 2))
        yield values


def weights_for(points):
    return np.ones(len(points))


def lines_for(points):
    return np.tile([[1.0, 0.0, 0.0]], (len(points), 1))


HOSTILE_CALLS = {
    "line": lambda p: korfit.fit_line(p),
    "line-ignore-2": lambda p: korfit.fit_line(p, ignore=2),
    "line-ignore-4": lambda p: korfit.fit_line(p, ignore=4),
    "line-zone": lambda p: korfit.fit_line(p, zone=True, ignore=1),
    "p2p-rigid-weighted": lambda p: korfit.fit_point_to_point(p[::-1].copy(), p, weights=weights_for(p), dof="rigid"),
    "p2p-axis-scaled": lambda p: korfit.fit_point_to_point(p, p, dof="axis-scaled"),
    "p2l-weighted": lambda p: korfit.fit_point_to_line(p, lines_for(p), weights=weights_for(p)),
    "circle": lambda p: korfit.fit_circle(p),
    "circle-ignore-1": lambda p: korfit.fit_circle(p, ignore=1),
    "circle-pratt-weighted": lambda p: korfit.fit_circle(p, weights=weights_for(p), method="pratt"),
    "circle-corrected-taubin": lambda p: korfit.fit_circle(p, method="corrected-taubin"),
    "circle-weighted": lambda p: korfit.fit_circle(p, weights=weights_for(p)),
    "circle-radius-ignore-1": lambda p: korfit.fit_circle(p, radius=2.0, ignore=1),
    "circle-radius-weighted-refine": lambda p: korfit.fit_circle(p, weights=weights_for(p), radius=2.0, refine=True),
    "circle-pratt-refine": lambda p: korfit.fit_circle(p, method="pratt", refine=True),
    "parabola": lambda p: korfit.fit_parabola(p, iterations=3),
    "ellipse": lambda p: korfit.fit_ellipse(p),
    "ellipse-ignore-1": lambda p: korfit.fit_ellipse(p, ignore=1),
    "parabola-weighted": lambda p: korfit.fit_parabola(p, weights=weights_for(p)),
}


@pytest.mark.parametrize("family", sorted(HOSTILE_CALLS))
def test_hostile_values_never_crash_and_success_means_finite(family):
    for points in hostile_arrays():
        try:
            fit = HOSTILE_CALLS[family](points)
        except korfit.FitError as error:
            assert error.status < 0
        else:
            # the library's rule: a success has finite outputs
            assert math.isfinite(fit.rms), (points.tolist(), fit)
            for field in ("direction", "distance", "transform", "center", "radius", "radii"):
                if hasattr(fit, field):
                    assert np.all(np.isfinite(getattr(fit, field))), (points.tolist(), fit)


# (call, words the message leads with): a failure says what was wrong in the caller's terms
EXPLAINED = [
    (lambda: korfit.fit_line(POINTS[:1]), "needs at least 2 points, got 1"),
    (lambda: korfit.fit_line(np.tile(POINTS[:1], (5, 1))), "needs at least 2 distinct points, got 1"),
    (lambda: korfit.fit_line(POINTS, ignore=6), "needs at least 8 points, got 7"),
    (lambda: korfit.fit_circle(np.vstack([POINTS[:2]] * 3)), "needs at least 3 distinct points, got 2"),
    (lambda: korfit.fit_ellipse(POINTS[:4]), "needs at least 5 points, got 4"),
    (lambda: korfit.fit_point_to_point(POINTS[:2], POINTS[:2], dof="rigid"), "src: needs at least 3 points, got 2"),
    (lambda: korfit.fit_point_to_point(np.zeros((4, 2)), POINTS[:4]), "src: needs at least 2 distinct points, got 1"),
    (lambda: korfit.fit_circle(POINTS, weights=[1, 1, -2, 1, 1, 1, 1]), "weights: entry 2 is -2, below 0"),
    (lambda: korfit.fit_point_to_point(POINTS, POINTS, weights=np.zeros(7)), "weights: their sum is 0, not above 0"),
]


def with_row_not_finite(row, value):
    points = np.tile(POINTS, (3, 1)) + np.arange(21)[:, None] * [0.0, 0.01]
    points[row] = value
    return points


for row, value in ((17, [np.nan, 0.0]), (0, [0.0, np.inf]), (20, [-np.inf, np.nan])):
    EXPLAINED += [
        (lambda p=with_row_not_finite(row, value): korfit.fit_line(p), f"points: row {row} is not finite"),
        (lambda p=with_row_not_finite(row, value): korfit.fit_circle(p), f"points: row {row} is not finite"),
        (lambda p=with_row_not_finite(row, value): korfit.fit_ellipse(p), f"points: row {row} is not finite"),
        (lambda p=with_row_not_finite(row, value): korfit.fit_parabola(p), f"points: row {row} is not finite"),
        (lambda p=with_row_not_finite(row, value): korfit.fit_point_to_point(p, np.ones_like(p)),
         f"src: row {row} is not finite"),
    ]


@pytest.mark.parametrize("call,words", EXPLAINED)
def test_failure_message_says_what_was_wrong_and_keeps_the_status(call, words):
    with pytest.raises(korfit.FitError) as error:
        call()
    message = str(error.value)
    assert message.startswith(words), message
    assert error.value.status_name in message and format(error.value.status & 0xFFFFFFFF, "08X") in message


@pytest.mark.parametrize("family,options", [("line", {}), ("line", {"ignore": 2}), ("line", {"zone": True}),
                                            ("circle", {}), ("circle", {"ignore": 1}), ("ellipse", {}),
                                            ("parabola", {"iterations": 3})])
def test_hostile_sets_in_fit_many_never_crash_and_success_means_finite(family, options):
    sets = list(hostile_arrays())
    points = np.concatenate(sets)
    offsets = np.concatenate([[0], np.cumsum([len(s) for s in sets])])
    result = korfit.fit_many(family, points, offsets, threads=3, **options)
    for i, status in enumerate(result["status"]):
        if status == 0:
            assert math.isfinite(result["rms"][i]), (family, i)
            for name, column in result.items():
                if column.dtype == np.float64:
                    assert np.all(np.isfinite(column[i])), (family, i, name)
        else:
            assert status < 0 and not result["accepted"][i]
            assert np.isnan(result["rms"][i])
