"""Calls mypy --strict must refuse (the tests check each line is reported)."""

import numpy as np

import korfit

points = np.zeros((5, 2))
korfit.fit_circle(points, 1)  # mistake: option by position
korfit.fit_point_to_point(points, points, dof="shear")  # mistake: no such dof
radius: str = korfit.fit_circle(points).radius  # mistake: a float
korfit.fit_line(points).slope  # mistake: no such attribute
korfit.roundness(points, reference="zone")  # mistake: no such reference
