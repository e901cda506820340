"""Every public function, class and method is documented; help() reads like the command line's --help."""

import inspect
import re

import korfit

FUNCTIONS = {
    "fit_line": ["points", "ignore", "zone", "threshold"],
    "fit_point_to_point": ["src", "dst", "weights", "dof", "threshold"],
    "fit_point_to_line": ["points", "lines", "weights", "threshold"],
    "fit_parabola": ["points", "weights", "iterations"],
    "fit_circle": ["points", "weights", "ignore", "radius", "method", "refine", "threshold"],
    "fit_ellipse": ["points", "ignore", "threshold"],
    "fit_ellipse_fixed": ["int_points", "threshold"],
    "roundness": ["points", "reference", "weights"],
    "straightness": ["points", "reference"],
}


def public(namespace):
    return {name: getattr(namespace, name) for name in dir(namespace) if not name.startswith("_")}


def own_members(cls):
    """The public members a class defines itself (not those it inherits, e.g. from ValueError)."""
    return {name: getattr(cls, name) for name in vars(cls) if not name.startswith("_")}


def test_every_public_name_has_a_docstring():
    assert korfit.__doc__ and korfit.__version__
    for name, item in public(korfit).items():
        assert item.__doc__ and item.__doc__.strip(), name
        if inspect.isclass(item):
            for member, value in own_members(item).items():
                assert value.__doc__ and value.__doc__.strip(), f"{name}.{member}"


def test_each_fit_documents_every_argument_with_its_default():
    for name, arguments in FUNCTIONS.items():
        doc = getattr(korfit, name).__doc__
        signature = doc.splitlines()[0]
        assert signature.startswith(name + "(")
        for argument in arguments:
            assert re.search(rf"\b{argument}\b", signature), (name, argument)
            # one option per line, as in --help: the name at the start of an indented line
            assert re.search(rf"^\s+{argument}\s", doc, re.MULTILINE), (name, argument)
        assert "FitError" in doc
