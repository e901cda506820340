"""korfit.fit_many: many independent point sets in one call, into columns."""

from __future__ import annotations

import os
from typing import Any

import numpy as np

from . import _core


def _available_cores() -> int:
    try:
        return len(os.sched_getaffinity(0))
    except AttributeError:  # not on Linux
        return os.cpu_count() or 1


def fit_many(family: str, points: Any, offsets: Any, *, threads: int | None = None,
             **options: Any) -> dict[str, np.ndarray]:
    """Fit one family to many point sets held in one array.

      family   'line', 'circle', 'ellipse' or 'parabola'
      points   (M, 2) array-like of every set's points, one set after the other
      offsets  S + 1 non-decreasing integers: set i is points[offsets[i]:offsets[i + 1]]
               (the layout of ragged arrays in Arrow and Awkward Array)
      threads  threads to fit on (default None: the cores this process may use);
               the GIL is released while they run
      options  the family's keyword options, as for fit_line, fit_circle, fit_ellipse
               and fit_parabola (weights: an (M,) array beside points, for 'circle'
               and 'parabola')

    Returns a dict of NumPy columns, row i for set i:
      line      point (S, 2), direction (S, 2), distance, rms
      circle    center (S, 2), radius, rms
      ellipse   center (S, 2), radii (S, 2), angle, rms
      parabola  vertex (S, 2), coefficient, angle, rms
    and for every family accepted (bool), status (int32: 0 for a fitted set, the
    library's failure status otherwise, see FitError.status), and, except for
    'parabola', ignored with ignored_offsets (S + 1): the indices (within its set)
    of the points left out of set i are ignored[ignored_offsets[i]:ignored_offsets[i + 1]].
    A set whose fit failed has NaN in its real columns and raises nothing; each
    row equals what the single-set function returns for that set.

    Raises TypeError or ValueError for malformed points, offsets, an unknown
    family or option, and KeyboardInterrupt on Ctrl-C (every thread stopped).
    """
    if threads is None:
        threads = _available_cores()
    return _core._fit_many(family, points, offsets, threads, options)
