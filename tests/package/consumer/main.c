/* Fits a line to three collinear points and evaluates the roundness of a
 * square's corners through the installed package. */
#include <korfit/korfit.h>
#include <korform/korform.h>
#include <math.h>
#include <stdio.h>

/* Exits 0 only when both fits give the expected numbers, so the exit code alone tells whoever runs
   it the outcome; the printed values only help diagnosis. */
int main(void) {
    const kmath_vect points[3] = {{0.0, 1.0}, {1.0, 2.0}, {2.0, 3.0}};
    kmath_lineFitParams params;
    kmath_lineFitResult result;
    kStatus status;
    int ok;

    kmath_lineFitParams_init(&params);
    if (kmath_lineFitResult_construct(&result) < 0) {
        return 1;
    }
    status = kmath_lineFit(points, 3, &params, &result);
    /* The points lie on y = x + 1, so the rms should be 0 up to rounding. A NaN rms fails the
       comparison too. */
    ok = status == 0 && result.accepted == 1 && fabs(result.rms) < 1e-12;
    printf("status %d, rms %g, accepted %d\n", (int)status, result.rms, (int)result.accepted);
    kmath_lineFitResult_destruct(&result);
    {
        /* Each corner is at distance 1 from the origin: the expected circle has radius 1 and
           centre x 0. */
        const kmath_vect corners[4] = {{1.0, 0.0}, {0.0, 1.0}, {-1.0, 0.0}, {0.0, -1.0}};
        kform_roundnessParams roundParams;
        kform_roundnessResult round;
        kform_roundnessParams_init(&roundParams);
        roundParams.reference = kform_mcci;
        kform_roundnessResult_construct(&round);
        status = kform_roundnessFit(corners, 4, &roundParams, &round);
        /* Starting from ok keeps an earlier line-fit failure from being overwritten. */
        ok = ok && status == 0 && fabs(round.radius - 1.0) < 1e-12 && fabs(round.center.x) < 1e-12;
        printf("roundness status %d, radius %g\n", (int)status, round.radius);
        kform_roundnessResult_destruct(&round);
    }
    return ok ? 0 : 1;
}
