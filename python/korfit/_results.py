"""The fit results: frozen values that pickle, compare and unpack.

Every result class is a tuple subclass holding plain Python values (floats,
bools, tuples): frozen, hashable, equal when every stored value is equal, and
picklable by value (through multiprocessing, concurrent.futures, copy.deepcopy).
NumPy arrays are made from the stored values when an attribute is read, and
are read-only. Iterating a result gives its parameters in the order its class
documents (``cx, cy, r = fit_circle(points)``); ``_asdict()`` gives every
field as JSON-ready floats, bools and lists.
"""

from __future__ import annotations

import math
from typing import Any, Callable, ClassVar, Iterator

import numpy as np

from . import _core

_get = tuple.__getitem__


def _frozen(array: np.ndarray) -> np.ndarray:
    array.setflags(write=False)
    return array


def _affine_matrix(values: tuple) -> np.ndarray:
    m00, m01, tx, m10, m11, ty = values
    return _frozen(np.array([[m00, m01, tx], [m10, m11, ty], [0.0, 0.0, 1.0]]))


def _plain(value: Any) -> Any:
    if isinstance(value, tuple):
        return [_plain(item) for item in value]
    return value


def _plain_matrix(values: tuple) -> list[list[float]]:
    m00, m01, tx, m10, m11, ty = values
    return [[m00, m01, tx], [m10, m11, ty], [0.0, 0.0, 1.0]]


def _value(index: int, doc: str) -> property:
    return property(lambda self: _get(self, index), doc=doc)


def _array(index: int, doc: str, make: Callable[[tuple], np.ndarray] | None = None) -> property:
    def read(self: tuple) -> np.ndarray:
        stored = _get(self, index)
        return make(stored) if make is not None else _frozen(np.array(stored, dtype=float))

    return property(read, doc=doc)


def _indices(index: int, doc: str = "indices of the points left out (NumPy int array; empty when none)") -> property:
    return property(lambda self: _frozen(np.array(_get(self, index), dtype=np.intp)), doc=doc)


_ACCEPTED_DOC = "True when rms < threshold"


class _Result(tuple):
    """What every result shares: the stored fields, unpacking, _asdict, repr."""

    __slots__ = ()
    _fields: ClassVar[tuple[str, ...]] = ()
    # fields stored as the six affine coefficients, shown as 3 x 3 matrices
    _matrices: ClassVar[tuple[str, ...]] = ()
    # fields stored as the n * n entries of a square matrix, row by row
    _squares: ClassVar[tuple[str, ...]] = ()

    def _params(self) -> tuple:
        raise NotImplementedError

    def __iter__(self) -> Iterator[Any]:
        return iter(self._params())

    def __len__(self) -> int:
        return len(self._params())

    def __getitem__(self, index: Any) -> Any:  # type: ignore[override]
        return self._params()[index]

    def __eq__(self, other: object) -> bool:
        if not isinstance(other, _Result):
            return NotImplemented
        return type(self) is type(other) and tuple.__eq__(self, other)

    def __ne__(self, other: object) -> bool:
        equal = self.__eq__(other)
        return equal if equal is NotImplemented else not equal

    __hash__ = tuple.__hash__

    def _asdict(self) -> dict[str, Any]:
        """Every field by name, as plain floats, bools, ints, strs and lists (JSON-ready; matrices nested)."""
        return {name: self._plain_field(name, _get(self, i)) for i, name in enumerate(self._fields)}

    def _plain_field(self, name: str, value: Any) -> Any:
        if name in self._matrices:
            return _plain_matrix(value)
        if name in self._squares:
            size = math.isqrt(len(value))
            return [list(value[row * size:(row + 1) * size]) for row in range(size)]
        return _plain(value)

    def __repr__(self) -> str:
        fields = ", ".join(f"{name}={value!r}" for name, value in self._asdict().items())
        return f"{type(self).__name__}({fields})"

    def __reduce__(self) -> tuple[type, tuple[tuple]]:
        # by the stored values (the iteration gives the parameters only)
        return (type(self), (_get(self, slice(None)),))

    def __copy__(self) -> _Result:
        return self

    def __deepcopy__(self, memo: dict) -> _Result:
        return self


class LineFit(_Result):
    """Result of fit_line: the line c*y - s*x = d, its residual and the points left out.

    Unpacks as ``point, direction = fit`` (as skimage's LineModelND.params).
    """

    __slots__ = ()
    _fields = ("point", "direction", "distance", "rms", "accepted", "ignored")
    point = _array(0, "the foot of the perpendicular from the centroid of the kept points onto the line")
    direction = _array(1, "unit direction (c, s) of the line")
    distance = _value(2, "signed distance d of the line c*y - s*x = d from the origin")
    rms = _value(3, "RMS distance of the kept points (the band's half width with zone=True)")
    accepted = _value(4, _ACCEPTED_DOC)
    ignored = _indices(5)

    def _params(self) -> tuple:
        return (self.point, self.direction)


class CircleFit(_Result):
    """Result of fit_circle: centre, radius, residual, points left out.

    Unpacks as ``cx, cy, r = fit`` (as skimage's CircleModel.params).
    """

    __slots__ = ()
    _fields = ("center", "radius", "rms", "accepted", "ignored")
    center = _array(0, "centre (x, y)")
    radius = _value(1, "radius")
    rms = _value(2, "RMS radial distance of the kept points (weighted with weights)")
    accepted = _value(3, _ACCEPTED_DOC)
    ignored = _indices(4)

    def _params(self) -> tuple:
        center = _get(self, 0)
        return (center[0], center[1], _get(self, 1))


class EllipseFit(_Result):
    """Result of fit_ellipse and fit_ellipse_fixed: the ellipse, residual, points left out.

    Unpacks as ``xc, yc, a, b, theta = fit`` (as skimage's EllipseModel.params):
    centre, major and minor semi-axis, angle of the major axis.
    """

    __slots__ = ()
    _fields = ("center", "radii", "angle", "transform", "rms", "accepted", "ignored")
    _matrices = ("transform",)
    center = _array(0, "centre (x, y)")
    radii = _array(1, "semi-axes (major, minor), major >= minor")
    angle = _value(2, "direction of the major axis in radians, in (-pi/2, pi/2]")
    transform = _array(3, "3 x 3 NumPy matrix mapping the unit circle onto the ellipse: translation the centre,\n"
                          "linear part R(angle) * diag(radii)", _affine_matrix)
    rms = _value(4, "RMS radial residual of the kept points")
    accepted = _value(5, _ACCEPTED_DOC)
    ignored = _indices(6)

    def _params(self) -> tuple:
        center, radii = _get(self, 0), _get(self, 1)
        return (center[0], center[1], radii[0], radii[1], _get(self, 2))


class ParabolaFit(_Result):
    """Result of fit_parabola: y' = coefficient * x'^2 in the frame placed by transform.

    The coefficient is >= 0: the own y' axis points into the parabola.
    Unpacks as ``vx, vy, coefficient, angle = fit``.
    """

    __slots__ = ()
    _fields = ("vertex", "coefficient", "angle", "transform", "rms", "accepted")
    _matrices = ("transform",)
    vertex = _array(0, "the vertex (x, y): the own frame's origin")
    coefficient = _value(1, "a >= 0 of y' = a * x'^2 in the parabola's own frame")
    angle = _value(2, "direction of the own frame's x' axis in radians, in (-pi, pi]")
    transform = _array(3, "3 x 3 NumPy matrix of the pose mapping the own frame (x', y') into the caller's",
                       _affine_matrix)
    rms = _value(4, "RMS residual along the axis (weighted with weights)")
    accepted = _value(5, "True after a successful fit")

    def _params(self) -> tuple:
        vertex = _get(self, 0)
        return (vertex[0], vertex[1], _get(self, 1), _get(self, 2))


class TransformFit(_Result):
    """Result of fit_point_to_point and fit_point_to_line: the affine transform and its residual.

    The transform maps (x, y) to (m00*x + m01*y + tx, m10*x + m11*y + ty); calling
    the result maps an (N, 2) array. Unpacks as ``m00, m01, tx, m10, m11, ty = fit``
    (the first two rows of the matrix). The linear part factors as
    R(rotation) @ [[1, shear], [0, 1]] @ diag(scale): scale[0] > 0, scale[1] < 0
    for a reflection; a rigid or similarity transform has shear 0 and
    |scale[0]| == |scale[1]| (to rounding).
    """

    __slots__ = ()
    _fields = ("transform", "rms", "accepted")
    _matrices = ("transform",)
    transform = _array(0, "3 x 3 NumPy matrix [[m00, m01, tx], [m10, m11, ty], [0, 0, 1]]", _affine_matrix)
    rms = _value(1, "RMS distance after mapping (weighted when weights are given)")
    accepted = _value(2, _ACCEPTED_DOC)

    def _params(self) -> tuple:
        return _get(self, 0)

    @property
    def translation(self) -> np.ndarray:
        """(tx, ty)"""
        m = _get(self, 0)
        return _frozen(np.array([m[2], m[5]]))

    @property
    def rotation(self) -> float:
        """angle in radians of the image of the x axis, in (-pi, pi]"""
        m = _get(self, 0)
        return math.atan2(m[3], m[0])

    def _triangular(self) -> tuple[float, float, float]:
        m00, m01, _, m10, m11, _ = _get(self, 0)
        sx = math.hypot(m00, m10)
        c, s = (m00 / sx, m10 / sx) if sx > 0.0 else (1.0, 0.0)
        u01 = c * m01 + s * m11
        sy = c * m11 - s * m01
        return sx, u01, sy

    @property
    def scale(self) -> np.ndarray:
        """(sx, sy): the length of the image of the x axis, and the determinant / sx"""
        sx, _, sy = self._triangular()
        return _frozen(np.array([sx, sy]))

    @property
    def shear(self) -> float:
        """k of the shear [[1, k], [0, 1]] between the rotation and the scaling (0 for rigid and similarity)"""
        _, u01, sy = self._triangular()
        return u01 / sy if sy != 0.0 else math.nan

    @property
    def inverse(self) -> TransformFit:
        """The inverse transform (rms and accepted those of this fit); ValueError when it is singular."""
        m00, m01, tx, m10, m11, ty = _get(self, 0)
        det = m00 * m11 - m01 * m10
        if det == 0.0 or not math.isfinite(det):
            raise ValueError("the transform is singular: it has no inverse")
        i00, i01, i10, i11 = m11 / det, -m01 / det, -m10 / det, m00 / det
        values = (i00, i01, -(i00 * tx + i01 * ty), i10, i11, -(i10 * tx + i11 * ty))
        return TransformFit((values, _get(self, 1), _get(self, 2)))

    def __call__(self, points: Any) -> np.ndarray:
        """Map an (N, 2) array-like of points (or one point of shape (2,))."""
        array = np.asarray(points, dtype=float)
        if array.shape[-1:] != (2,) or array.ndim > 2:
            raise ValueError(f"points: expected an (N, 2) array, got shape {array.shape}")
        m00, m01, tx, m10, m11, ty = _get(self, 0)
        x, y = array[..., 0], array[..., 1]
        return np.stack([m00 * x + m01 * y + tx, m10 * x + m11 * y + ty], axis=-1)


def _square(values: tuple) -> np.ndarray:
    size = math.isqrt(len(values))
    return _frozen(np.array(values, dtype=float).reshape(size, size))


class RoundnessFit(_Result):
    """Result of roundness: a reference circle of a profile and the roundness figures from it.

    Unpacks as ``cx, cy, r = fit``.
    """

    __slots__ = ()
    _fields = ("reference", "center", "radius", "inner_radius", "outer_radius", "ront", "ronp", "ronv", "ronq",
               "contacts", "contact_sides", "u_center", "u_radius", "covariance", "point_count", "iterations")
    _squares = ("covariance",)
    reference = _value(0, "the reference circle: 'ls', 'mz', 'mi' or 'mc'")
    center = _array(1, "the reference centre (x, y)")
    radius = _value(2, "the reference radius (minimum zone: the mean of inner_radius and outer_radius)")
    inner_radius = _value(3, "minimum zone: the inner circle; otherwise the least distance of a point from center")
    outer_radius = _value(4, "minimum zone: the outer circle; otherwise the largest distance of a point from center")
    ront = _value(5, "RONt, peak to valley: outer_radius - inner_radius")
    ronp = _value(6, "RONp, the deepest peak: outer_radius - radius")
    ronv = _value(7, "RONv, the deepest valley: radius - inner_radius")
    ronq = _value(8, "RONq, the RMS of the radial deviations from radius (weighted with weights)")
    contacts = _indices(9, "indices of the points that fix the reference, counterclockwise (none for 'ls')")
    contact_sides = _indices(10, "per contact: +1 on the outer circle, -1 on the inner")
    u_center = _array(11, "standard uncertainties of center ('ls'; 0 otherwise)")
    u_radius = _value(12, "standard uncertainty of radius ('ls'; 0 otherwise)")
    covariance = _array(13, "3 x 3 covariance of (cx, cy, r) from the residuals ('ls'; 0 otherwise)", _square)
    point_count = _value(14, "the number of points evaluated (with weights: of positive weight)")
    iterations = _value(15, "the search's work: exchanges, ascent steps, circle updates or Gauss-Newton steps")

    def _params(self) -> tuple:
        center = _get(self, 1)
        return (center[0], center[1], _get(self, 2))


class StraightnessFit(_Result):
    """Result of straightness: a reference line of a profile and the straightness figures from it.

    Unpacks as ``angle, offset = fit``.
    """

    __slots__ = ()
    _fields = ("reference", "direction", "offset", "angle", "strt", "strp", "strv", "strq", "contacts",
               "contact_sides", "u_angle", "u_offset", "covariance", "point_count")
    _squares = ("covariance",)
    reference = _value(0, "the reference line: 'ls' or 'mz'")
    direction = _array(1, "unit direction (c, s) of the line c*y - s*x = d")
    offset = _value(2, "d, the signed distance of the line from the origin")
    angle = _value(3, "direction angle of (c, s) in radians, in (-pi, pi]")
    strt = _value(4, "STRt = strp + strv")
    strp = _value(5, "STRp, the largest deviation on the normal's side")
    strv = _value(6, "STRv, the largest deviation on the other side")
    strq = _value(7, "STRq, the RMS of the deviations")
    contacts = _indices(8, "indices of the points on the minimum zone's two lines, in order along the line")
    contact_sides = _indices(9, "per contact: +1 on the normal's side of the band, -1 on the other")
    u_angle = _value(10, "standard uncertainty of angle ('ls'; 0 otherwise)")
    u_offset = _value(11, "standard uncertainty of offset ('ls'; 0 otherwise)")
    covariance = _array(12, "2 x 2 covariance of (angle, offset) ('ls'; 0 otherwise)", _square)
    point_count = _value(13, "the number of points evaluated")

    def _params(self) -> tuple:
        return (_get(self, 3), _get(self, 2))


for _class in (LineFit, CircleFit, EllipseFit, ParabolaFit, TransformFit, RoundnessFit, StraightnessFit):
    _class.__module__ = "korfit"

_core._register_result_types(line=LineFit, circle=CircleFit, ellipse=EllipseFit, parabola=ParabolaFit,
                             transform=TransformFit, roundness=RoundnessFit, straightness=StraightnessFit)
