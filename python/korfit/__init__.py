"""korfit: 2-D geometric fitting.

Fit lines, circles, ellipses and parabolas to points, and transforms to
corresponding points or lines; evaluate the roundness and straightness of
profiles (roundness, straightness). Points are any (N, 2) array-like of real
numbers; a C-contiguous float64 array is read in place. The data come first
and positional, every option is keyword-only; point sets go source first
(src, dst); angles are in radians.

Every fit releases the GIL, so fits on distinct data run in parallel from
Python threads, and stops within a fraction of a second on Ctrl-C (raising
KeyboardInterrupt, everything it held released). fit_many fits many point
sets held in one array on a pool of threads and returns columns.

Results are frozen values (LineFit, CircleFit, EllipseFit, ParabolaFit,
TransformFit): comparable, hashable, picklable, with _asdict() and unpacking
in a documented order (cx, cy, r = fit_circle(points)).

A failure status of the library raises korfit.FitError (a ValueError) whose
message says what was wrong; input of the wrong type or shape raises
TypeError or ValueError before anything is fitted.
"""

from ._core import (  # noqa: F401
    FitError,
    PointToLineAccumulator,
    __version__,
    fit_circle,
    fit_ellipse,
    fit_ellipse_fixed,
    fit_line,
    fit_parabola,
    fit_point_to_line,
    fit_point_to_point,
    roundness,
    straightness,
)
from ._results import (  # noqa: F401
    CircleFit,
    EllipseFit,
    LineFit,
    ParabolaFit,
    RoundnessFit,
    StraightnessFit,
    TransformFit,
)
from ._batch import fit_many  # noqa: F401

FitError.__module__ = "korfit"
PointToLineAccumulator.__module__ = "korfit"

__all__ = [
    "CircleFit",
    "EllipseFit",
    "FitError",
    "LineFit",
    "ParabolaFit",
    "PointToLineAccumulator",
    "RoundnessFit",
    "StraightnessFit",
    "TransformFit",
    "__version__",
    "fit_circle",
    "fit_ellipse",
    "fit_ellipse_fixed",
    "fit_line",
    "fit_many",
    "fit_parabola",
    "fit_point_to_line",
    "fit_point_to_point",
    "roundness",
    "straightness",
]
