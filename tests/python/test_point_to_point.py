"""korfit.fit_point_to_point on exact transforms of every dof, with weights, and against a linear solve."""

import math

import numpy as np
import pytest

import korfit
from support import affine_lstsq, apply, homogeneous, rng, rotation

# transforms of every family, with the dof given by number and by name
CASES = [
    ("rigid", 3, rotation(0.7, 1.0, 3.0, -2.0)),
    ("similarity", 4, rotation(-1.2, 2.5, -1.0, 4.0)),
    ("axis-scaled", 5, rotation(0.4, 1.0, 2.0, 1.0) @ homogeneous(3.0, 0.0, 0.0, 0.5, 0.0, 0.0)),
    ("affine", 6, homogeneous(1.5, 0.3, -0.2, 0.8, 5.0, 6.0)),
]


@pytest.mark.parametrize("name,dof,transform", CASES, ids=[c[0] for c in CASES])
def test_exact_transform_of_every_dof(name, dof, transform):
    frm = rng(3).uniform(-10.0, 10.0, (12, 2))
    to = apply(transform, frm)
    for selector in (dof, name):
        fit = korfit.fit_point_to_point(frm, to, dof=selector)
        # a closed-form fit of exact data of size 10: rounding only
        np.testing.assert_allclose(fit.transform, transform, atol=1e-12)
        assert fit.transform.shape == (3, 3)
        assert fit.rms < 1e-12
        assert fit.accepted is True


def test_rigid_fit_of_similar_points_keeps_unit_scale():
    frm = rng(4).uniform(-1.0, 1.0, (20, 2))
    to = apply(rotation(0.5, 2.0), frm)
    fit = korfit.fit_point_to_point(frm, to, dof="rigid")
    linear = fit.transform[:2, :2]
    np.testing.assert_allclose(linear.T @ linear, np.eye(2), atol=1e-13)
    assert fit.rms > 0.1


def test_zero_weights_remove_outliers_and_weights_match_a_weighted_solve():
    generator = rng(5)
    transform = homogeneous(1.1, -0.4, 0.3, 0.9, -2.0, 7.0)
    frm = generator.uniform(-5.0, 5.0, (30, 2))
    to = apply(transform, frm)
    to[[3, 17]] += [10.0, -10.0]
    weights = np.ones(30)
    weights[[3, 17]] = 0.0
    fit = korfit.fit_point_to_point(frm, to, weights=weights)
    np.testing.assert_allclose(fit.transform, transform, atol=1e-12)

    noisy = to + generator.normal(0.0, 0.1, to.shape)
    weights = generator.uniform(0.5, 2.0, 30)
    fit = korfit.fit_point_to_point(frm, noisy, weights=weights)
    reference = affine_lstsq(noisy, frm, weights)
    np.testing.assert_allclose(fit.transform, reference, atol=1e-11)
    residual = noisy - apply(reference, frm)
    rms = math.sqrt((weights * (residual ** 2).sum(axis=1)).sum() / weights.sum())
    assert fit.rms == pytest.approx(rms, rel=1e-10)


def test_threshold_sets_accepted():
    frm = rng(6).uniform(-1.0, 1.0, (10, 2))
    to = frm + rng(7).normal(0.0, 0.01, frm.shape)
    rms = korfit.fit_point_to_point(frm, to).rms
    assert korfit.fit_point_to_point(frm, to, threshold=rms).accepted is False
    assert korfit.fit_point_to_point(frm, to, threshold=2 * rms).accepted is True


@pytest.mark.parametrize("offset,scale", [(1e8, 1.0), (0.0, 1e-6), (0.0, 1e6)])
def test_translation_and_scale(offset, scale):
    transform = rotation(0.9, 1.3)
    frm = rng(8).uniform(-1.0, 1.0, (15, 2)) * scale + offset
    to = apply(transform, frm) + rng(9).normal(0.0, 1e-3 * scale, frm.shape)
    fit = korfit.fit_point_to_point(frm, to, dof="similarity")
    # the linear part does not depend on the placement; the rms scales with the data
    np.testing.assert_allclose(fit.transform[:2, :2], transform[:2, :2], atol=1e-2)
    reference = korfit.fit_point_to_point((frm - offset) / scale,
                                          (to - apply(transform, [[offset, offset]])) / scale, dof=4)
    np.testing.assert_allclose(fit.transform[:2, :2], reference.transform[:2, :2], rtol=1e-6)
    assert fit.rms == pytest.approx(reference.rms * scale, rel=1e-5)
