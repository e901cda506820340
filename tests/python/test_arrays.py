"""Array-likes in: contiguous float64 read in place, everything else converted once to the same result."""

import tracemalloc

import numpy as np
import pytest

import korfit

N = 200_000  # 3.2 MB of points: a copy is far above the tracing noise


def traced_peak(call):
    """Peak of Python-traced memory (NumPy's data included) during call, in bytes."""
    tracemalloc.start()
    try:
        tracemalloc.reset_peak()
        before, _ = tracemalloc.get_traced_memory()
        call()
        _, peak = tracemalloc.get_traced_memory()
    finally:
        tracemalloc.stop()
    return peak - before


@pytest.fixture(scope="module")
def big():
    generator = np.random.default_rng(77)
    points = generator.normal(0.0, 1.0, (N, 2)) * [10.0, 1.0]
    return points


def test_contiguous_float64_input_is_not_copied(big):
    copy_size = big.nbytes
    assert traced_peak(lambda: korfit.fit_line(big)) < copy_size / 10
    weights = np.ones(N)
    assert traced_peak(lambda: korfit.fit_point_to_point(big, big, weights=weights)) < copy_size / 10
    readonly = big.copy()
    readonly.setflags(write=False)
    assert traced_peak(lambda: korfit.fit_line(readonly)) < copy_size / 10
    assert traced_peak(lambda: korfit.fit_circle(big, weights=weights)) < copy_size / 10
    # the same measure sees the copy a strided view needs
    doubled = np.repeat(big, 2, axis=0)
    assert traced_peak(lambda: korfit.fit_line(doubled[::2])) > copy_size / 2


def layouts(points):
    yield "list", points.tolist()
    yield "tuple", tuple(map(tuple, points.tolist()))
    yield "float32", points.astype(np.float32).astype(np.float64).astype(np.float32)
    yield "int64", np.rint(points).astype(np.int64)
    yield "fortran", np.asfortranarray(points)
    yield "strided", np.repeat(points, 3, axis=0)[::3]
    yield "big-endian", points.astype(">f8")
    yield "memoryview", memoryview(np.ascontiguousarray(points))
    unaligned = np.frombuffer(b"\0" + points.tobytes(), dtype=np.float64, offset=1, count=points.size)
    yield "unaligned", unaligned.reshape(points.shape)


def test_every_layout_gives_the_result_of_its_float64_copy():
    points = np.random.default_rng(78).normal(0.0, 3.0, (40, 2))
    for name, layout in layouts(points):
        expected = np.array(layout, dtype=np.float64)
        for fit in (lambda p: korfit.fit_line(p, ignore=1), lambda p: korfit.fit_point_to_point(p, expected),
                    lambda p: korfit.fit_parabola(p), lambda p: korfit.fit_circle(p)):
            got, want = fit(layout), fit(expected)
            assert repr(got) == repr(want), name


def test_results_are_frozen():
    fit = korfit.fit_line([[0.0, 0.0], [1.0, 1.0], [2.0, 2.5]], ignore=1)
    for field in ("direction", "distance", "point", "rms", "accepted", "ignored"):
        with pytest.raises(AttributeError):
            setattr(fit, field, 0)
    with pytest.raises(AttributeError):
        fit.extra = 1
    for array in (fit.direction, fit.point, fit.ignored):
        with pytest.raises(ValueError):
            array[0] = 0
    transform = korfit.fit_point_to_point([[0, 0], [1, 0], [0, 1]], [[0, 0], [1, 0], [0, 1]]).transform
    assert transform.shape == (3, 3) and transform.dtype == np.float64
    with pytest.raises(ValueError):
        transform[0, 0] = 2.0


def test_repr_is_one_readable_line():
    fit = korfit.fit_point_to_point([[0, 0], [1, 0], [0, 1]], [[1, 0], [2, 0], [1, 1]], dof="affine")
    assert repr(fit) == ("TransformFit(transform=[[1.0, 0.0, 1.0], [0.0, 1.0, 0.0], [0.0, 0.0, 1.0]], "
                         "rms=0.0, accepted=True)")
    line = korfit.fit_line([[0.0, 1.0], [1.0, 1.0], [2.0, 1.0], [3.0, 9.0]], ignore=1)
    assert repr(line).startswith("LineFit(point=[")
    assert repr(line).endswith("accepted=True, ignored=[3])")
