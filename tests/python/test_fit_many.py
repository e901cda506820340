"""korfit.fit_many: columns equal to the single-set fits, a status per set, any thread count."""

import math

import numpy as np
import pytest

import korfit
from support import rng

SETS = 40


def ragged_sets(shape):
    """SETS point sets of 3 to 24 noisy points of one family, each with an outlier, one after the other."""
    generator = rng(60)
    sets = []
    for k in range(SETS):
        n = int(generator.integers(8, 25))
        t = np.sort(generator.uniform(-1.0, 1.0, n)) * math.pi
        if shape == "line":
            points = np.column_stack([t, 0.5 * t + k])
        elif shape == "parabola":
            points = np.column_stack([t, 0.3 * t * t - k])
        else:
            points = np.column_stack([k + (2.0 + 0.1 * np.sin(3 * t)) * np.cos(t), (1.0 + 0.5 * (shape == "ellipse"))
                                      * np.sin(t) * 2.0])
        points += generator.normal(0.0, 0.01, points.shape)
        points[n // 2] += 0.7
        sets.append(points)
    return sets


def pack(sets):
    offsets = np.concatenate([[0], np.cumsum([len(s) for s in sets])])
    return np.concatenate(sets), offsets


REAL_COLUMNS = {
    "line": ["point", "direction", "distance", "rms"],
    "circle": ["center", "radius", "rms"],
    "ellipse": ["center", "radii", "angle", "rms"],
    "parabola": ["vertex", "coefficient", "angle", "rms"],
}

# (family, single-set function, options, the columns as read from a single result)
FAMILIES = [
    ("line", korfit.fit_line, {"ignore": 1},
     lambda f: {"point": f.point, "direction": f.direction, "distance": f.distance, "rms": f.rms}),
    ("line", korfit.fit_line, {"zone": True, "threshold": 0.05},
     lambda f: {"point": f.point, "direction": f.direction, "distance": f.distance, "rms": f.rms}),
    ("circle", korfit.fit_circle, {"ignore": 1},
     lambda f: {"center": f.center, "radius": f.radius, "rms": f.rms}),
    ("circle", korfit.fit_circle, {"method": "taubin", "refine": True},
     lambda f: {"center": f.center, "radius": f.radius, "rms": f.rms}),
    ("ellipse", korfit.fit_ellipse, {"threshold": 0.1},
     lambda f: {"center": f.center, "radii": f.radii, "angle": f.angle, "rms": f.rms}),
    ("parabola", korfit.fit_parabola, {},
     lambda f: {"vertex": f.vertex, "coefficient": f.coefficient, "angle": f.angle, "rms": f.rms}),
]


@pytest.mark.parametrize("family,single,options,columns", FAMILIES,
                         ids=[f"{f[0]}-{'-'.join(f[2])}" for f in FAMILIES])
def test_columns_equal_the_single_set_fits_on_any_thread_count(family, single, options, columns):
    sets = ragged_sets(family)
    # a set too small to fit and one with a NaN: their rows fail, the others go on
    sets[5] = sets[5][:1]
    sets[9] = sets[9].copy()
    sets[9][0, 0] = np.nan
    points, offsets = pack(sets)
    runs = [korfit.fit_many(family, points, offsets, threads=threads, **options) for threads in (1, 3, 8)]
    for run in runs[1:]:
        assert run.keys() == runs[0].keys()
        for name in run:
            np.testing.assert_array_equal(run[name], runs[0][name], err_msg=name)
    result = runs[0]
    for i, part in enumerate(sets):
        try:
            fit = single(part, **options)
        except korfit.FitError as error:
            assert result["status"][i] == error.status, i
            assert not result["accepted"][i]
            for name in REAL_COLUMNS[family]:
                assert np.all(np.isnan(result[name][i])), (i, name)
            continue
        assert result["status"][i] == 0
        assert result["accepted"][i] == fit.accepted
        assert list(columns(fit)) == REAL_COLUMNS[family]
        for name, value in columns(fit).items():
            np.testing.assert_array_equal(result[name][i], value, err_msg=f"set {i} {name}")
        if "ignored" in result:
            begin, end = result["ignored_offsets"][i:i + 2]
            np.testing.assert_array_equal(result["ignored"][begin:end], fit.ignored)
    assert result["status"][5] < 0
    assert result["status"].dtype == np.int32 and result["accepted"].dtype == np.bool_


def test_weights_and_offsets_that_do_not_start_at_zero():
    sets = ragged_sets("circle")[:6]
    points, offsets = pack(sets)
    weights = rng(61).uniform(0.5, 2.0, len(points))
    # sets 2 to 5 only, as an Arrow slice's offsets
    result = korfit.fit_many("circle", points, offsets[2:], weights=weights)
    for row, i in enumerate(range(2, 6)):
        part = slice(offsets[i], offsets[i + 1])
        fit = korfit.fit_circle(points[part], weights=weights[part])
        assert result["radius"][row] == fit.radius and tuple(result["center"][row]) == tuple(fit.center)
    assert len(result["radius"]) == 4


def test_no_sets_gives_empty_columns():
    result = korfit.fit_many("line", np.zeros((0, 2)), [0])
    assert result["point"].shape == (0, 2) and result["status"].shape == (0,)
    assert result["ignored_offsets"].tolist() == [0]


BAD_CALLS = [
    (lambda p: korfit.fit_many("square", p, [0, 3]), ValueError, "family"),
    (lambda p: korfit.fit_many("line", p, [0, 3], radius=1.0), TypeError, "'line' has no option 'radius'"),
    (lambda p: korfit.fit_many("line", p, [0, 3], weights=np.ones(5)), TypeError, "takes no weights"),
    (lambda p: korfit.fit_many("circle", p, [0, 3], weights=np.ones(4)), ValueError, "5 weights"),
    (lambda p: korfit.fit_many("line", p, [0, 3, 2]), ValueError, "entry 2 (2) is below entry 1 (3)"),
    (lambda p: korfit.fit_many("line", p, [-1, 3]), ValueError, "below 0"),
    (lambda p: korfit.fit_many("line", p, [0, 6]), ValueError, "past the points (5)"),
    (lambda p: korfit.fit_many("line", p, []), TypeError, "offsets"),
    (lambda p: korfit.fit_many("line", p, [0.0, 3.0]), TypeError, "offsets"),
    (lambda p: korfit.fit_many("line", p, [[0, 3]]), TypeError, "offsets"),
    (lambda p: korfit.fit_many("line", p, [0, 3], threads=0), ValueError, "threads"),
    (lambda p: korfit.fit_many("line", p, [0, 3], ignore="1"), TypeError, "ignore"),
    (lambda p: korfit.fit_many("line", p, [0, 3], zone=1), TypeError, "zone"),
    (lambda p: korfit.fit_many("circle", p, [0, 3], method="best"), ValueError, "method"),
    (lambda p: korfit.fit_many("line", p[:, :1], [0, 1]), ValueError, "(N, 2)"),
]


@pytest.mark.parametrize("call,kind,words", BAD_CALLS)
def test_bad_batches_are_refused_before_any_fit(call, kind, words):
    with pytest.raises(kind) as error:
        call(np.arange(10.0).reshape(5, 2))
    assert words in str(error.value)


def test_a_failing_parameter_fails_every_row_without_raising():
    points, offsets = pack(ragged_sets("line")[:3])
    result = korfit.fit_many("line", points, offsets, threshold=-1.0)
    assert (result["status"] == result["status"][0]).all() and result["status"][0] < 0
    assert np.isnan(result["rms"]).all() and not result["accepted"].any()
