"""A small program as a user writes it, checked by mypy --strict in the tests."""

import json

import numpy as np
import numpy.typing as npt

import korfit


def roundness_of(points: npt.NDArray[np.float64]) -> float:
    fit: korfit.CircleFit = korfit.fit_circle(points, ignore=1, method="kasa")
    cx, cy, r = fit
    distances = np.hypot(points[:, 0] - cx, points[:, 1] - cy)
    return float(distances.max() - distances.min()) + 0.0 * r


def mapped(src: npt.NDArray[np.float64], dst: npt.NDArray[np.float64]) -> npt.NDArray[np.float64]:
    transform = korfit.fit_point_to_point(src, dst, dof="similarity")
    angle: float = transform.rotation
    scale: npt.NDArray[np.float64] = transform.scale
    print(angle, scale, json.dumps(transform._asdict()))
    return transform.inverse(dst)


def batch(points: npt.NDArray[np.float64], offsets: npt.NDArray[np.int64]) -> npt.NDArray[np.float64]:
    columns = korfit.fit_many("line", points, offsets, threads=2, ignore=1)
    line = korfit.fit_line(points[: offsets[1]], zone=True)
    parabola = korfit.fit_parabola(points, iterations=1)
    try:
        korfit.fit_ellipse(points, threshold=0.5)
    except korfit.FitError as error:
        print(error.status_name, error.status)
    zone = korfit.roundness(points, reference="mz")
    band = korfit.straightness(points, reference="ls")
    return columns["rms"] + line.rms + parabola.coefficient + zone.ront + band.strt + band.u_angle
