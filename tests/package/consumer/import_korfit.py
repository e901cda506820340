"""Imports the installed korfit module and fits a line: python3 import_korfit.py PREFIX."""

import sys

import korfit

prefix = sys.argv[1]
assert korfit.__file__.startswith(prefix + "/"), f"{korfit.__file__} is not under {prefix}"
fit = korfit.fit_line([[0.0, 1.0], [1.0, 2.0], [2.0, 3.0]])
assert fit.rms < 1e-12 and fit.accepted
print(korfit.__file__)
print(fit)
