"""Fits release the GIL: the same fits on N threads give the results of one thread."""

from concurrent.futures import ThreadPoolExecutor

import numpy as np

import korfit

THREADS = 8


def jobs():
    generator = np.random.default_rng(99)
    work = []
    for k in range(24):
        points = generator.normal(0.0, 1.0, (300, 2)) * [5.0, 0.5] + k
        targets = points @ [[0.9, -0.2], [0.3, 1.1]] + [k, -k] + generator.normal(0.0, 0.01, points.shape)
        angles = generator.uniform(-np.pi, np.pi, len(points))
        lines = np.column_stack([np.cos(angles), np.sin(angles),
                                 np.cos(angles) * targets[:, 1] - np.sin(angles) * targets[:, 0]])
        work.append(lambda p=points: korfit.fit_line(p, ignore=2))
        work.append(lambda p=points[:40]: korfit.fit_line(p, ignore=5, zone=True))
        work.append(lambda p=points, t=targets: korfit.fit_point_to_point(p, t, dof="rigid"))
        work.append(lambda p=points, ln=lines: korfit.fit_point_to_line(p, ln))
        work.append(lambda p=points: korfit.fit_parabola(p, iterations=20))
        ring = np.column_stack([np.cos(points[:, 0]), np.sin(points[:, 0])]) * [3.0, 2.0] * (1 + 0.01 * points[:, 1:])
        work.append(lambda p=ring[:20]: korfit.fit_circle(p, ignore=2))
        work.append(lambda p=ring: korfit.fit_circle(p, method="taubin"))
        work.append(lambda p=ring: korfit.fit_circle(p, method="pratt", refine=True))
        work.append(lambda p=ring[:20]: korfit.fit_circle(p, radius=2.5, ignore=1))
        work.append(lambda p=ring[:15]: korfit.fit_ellipse(p, ignore=1))
        work.append(lambda p=np.round(ring * 256).astype(np.int32): korfit.fit_ellipse_fixed(p))
    return work


def test_threads_give_the_results_of_one_thread():
    work = jobs()
    alone = [repr(job()) for job in work]
    with ThreadPoolExecutor(THREADS) as pool:
        together = list(pool.map(lambda job: repr(job()), work))
    assert together == alone


def test_a_shared_accumulator_loses_no_block():
    generator = np.random.default_rng(100)
    points = generator.uniform(-1.0, 1.0, (4000, 2))
    angles = generator.uniform(-np.pi, np.pi, 4000)
    lines = np.column_stack([np.cos(angles), np.sin(angles), np.zeros(4000)])
    shared = korfit.PointToLineAccumulator()
    with ThreadPoolExecutor(THREADS) as pool:
        list(pool.map(lambda start: shared.add_many(points[start:start + 100], lines[start:start + 100]),
                      range(0, 4000, 100)))
    assert shared.count == 4000
    assert shared.weight_sum == 4000.0
