"""The package's stubs: mypy --strict accepts a small user program and reports each mistake of another."""

import re
import shutil
from pathlib import Path

import pytest

import korfit
from support import check_stubs


@pytest.mark.skipif(shutil.which("mypy") is None, reason="mypy is not installed (scripts/setup.sh installs it)")
def test_mypy_strict_sees_every_signature_and_result_attribute(tmp_path):
    package = Path(korfit.__file__).resolve().parent
    assert (package / "py.typed").exists() and (package / "__init__.pyi").exists()
    check_stubs(package.parent, tmp_path / "cache")


def test_stubs_name_every_public_function_and_result_attribute():
    stub = (Path(korfit.__file__).resolve().parent / "__init__.pyi").read_text()
    for name in korfit.__all__:
        if name != "__version__":
            assert re.search(rf"^(def|class) {name}\b", stub, re.MULTILINE), name
    for cls in (korfit.LineFit, korfit.CircleFit, korfit.EllipseFit, korfit.ParabolaFit, korfit.TransformFit,
                korfit.RoundnessFit, korfit.StraightnessFit):
        body = stub.split(f"class {cls.__name__}(")[1].split("\nclass ")[0]
        public = [name for name, value in vars(cls).items() if isinstance(value, property)]
        for attribute in list(cls._fields) + public:
            assert re.search(rf"def {attribute}\(", body), (cls.__name__, attribute)
