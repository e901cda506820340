// The four reference circles, each on the profile's relative coordinates
// (the points minus the box origin). A search writes its centre, radius and
// contacts; the entry computes the figures and checks the certificate.
#pragma once

#include <cstdint>

#include "circle_certificate.h"
#include "form_frame.h"

namespace korform {

struct CircleReference {
    kmath_vect centre{0.0, 0.0};
    double radius = 0.0;
    CircleContacts contacts;
    int32_t iterations = 0;
};

// Least-squares circle of the fit library (kmath_circleFitVector with refine).
kStatus leastSquaresCircle(const kstd_vector_kmath_vect* rel, CircleReference* out);

// Weighted least-squares circle: the fit library's weighted circle with its
// geometric refinement of sum w (|p - c| - r)^2.
kStatus weightedLeastSquaresCircle(const kmath_vect* rel, const double* weights, int32_t count,
                                   CircleReference* out);

// Covariance of (centre.x, centre.y, radius): s^2 (J^T W J)^-1 with
// s^2 = sum w e^2 / (n - 3). kform_errOutOfRange when J^T W J is singular or
// a value is not finite.
kStatus leastSquaresCovariance(const kmath_vect* rel, const double* weights, int32_t count, int32_t used,
                               const kmath_vect& centre, double radius, double covariance[9]);

// The algebraic (Kasa) centre of the fit library: the searches' start.
kStatus algebraicCentre(const kstd_vector_kmath_vect* rel, kmath_vect* centre);

// Welzl's algorithm in a fixed pseudo-random order; `slack` is how far
// outside a circle a point may lie before the circle is rebuilt.
kStatus circumscribedCircle(const kmath_vect* rel, int32_t count, double slack, CircleReference* out);

// Ascent to the largest empty circle whose contacts span its centre.
kStatus inscribedCircle(const kmath_vect* rel, int32_t count, const kmath_vect& start, double tol,
                        CircleReference* out);

// Exchange on two outer and two inner alternating contacts.
kStatus minimumZoneCircle(const kmath_vect* rel, int32_t count, const kmath_vect& start, double tol,
                          CircleReference* out);

}  // namespace korform
