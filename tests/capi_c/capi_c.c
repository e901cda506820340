/*
 * Compiled as strict C99: the umbrella header must be usable from C, the
 * status constants must carry the documented bit patterns, the value layouts
 * must match the C++ side, and the records' lifecycles must work from C.
 */
#include <korfit/korfit.h>

#include <math.h>
#include <stdio.h>
#include <string.h>

/* Calls the library through its C interface and counts whatever fails, without a test framework.
   CHECK adds to the shared failure count and carries on, and main turns that count into the exit
   status. Constants and struct sizes are compared first. Then a line fit runs its whole cycle of
   init, construct, fit and destruct, and the other result records are checked mainly through their
   starting values and return codes. */
static int failures = 0;

/* The do/while (0) wrapper makes the macro one statement, so it stays correct under an if without
   braces. The condition is evaluated once, which matters because many checks contain the library
   call itself. */
#define CHECK(condition)                                              \
    do {                                                              \
        if (!(condition)) {                                           \
            printf("%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
            ++failures;                                               \
        }                                                             \
    } while (0)

/* Copying the bytes and widening from uint32_t avoids sign extension. Converting a negative status
   straight to a 64-bit unsigned long would give 0xFFFFFFFF80000000, which does not equal
   0x80000000UL. */
static unsigned long pattern(kStatus status) {
    uint32_t bits;
    memcpy(&bits, &status, sizeof bits);
    return (unsigned long)bits;
}

int main(void) {
    kmath_lineFitParams lineParams;
    kmath_lineFitResult lineResult;
    kmath_circleFitResult circleResult;
    kmath_ellipseFitResult ellipseResult;
    kmath_parabolaFitResult parabolaResult;
    kmath_pointToPointFitResult p2pResult;
    kmath_pointToLineFitResult p2lResult;
    const kmath_vect points[4] = {{1.0, 1.0}, {2.0, 3.0}, {3.0, 5.0}, {4.0, 7.0}};

    CHECK(pattern(kmath_errFailure) == 0x80000000UL);
    CHECK(pattern(kmath_errDegenerate) == 0x80000582UL);
    CHECK(pattern(kmath_errRmsThreshold) == 0x80000B21UL);
    CHECK(pattern(kmath_errParamCombination) == 0x80000B2FUL);
    CHECK(kmath_errDegenerate < 0);

    CHECK(sizeof(kmath_vect) == 16);
    CHECK(sizeof(kmath_shapeFLine) == 48);
    CHECK(sizeof(kmath_shapeEllipse) == 104);
    CHECK(sizeof(kmath_xformRigid) == 40);
    CHECK(sizeof(kmath_xformLinear) == 48);
    CHECK(sizeof(kmath_cleanupEntry) == 24);

    CHECK(kmath_lineFitParams_init(&lineParams) == 0);
    CHECK(isinf(lineParams.rmsThreshold) && lineParams.ignoreCount == 0 && lineParams.mode == 0);
    CHECK(kmath_lineFitResult_construct(&lineResult) == 0);
    /* The four points lie exactly on y = 2x - 1, so all are kept and the rms is zero up to
       rounding. */
    CHECK(kmath_lineFit(points, 4, &lineParams, &lineResult) == 0);
    CHECK(lineResult.accepted == 1);
    CHECK(fabs(lineResult.rms) < 1e-12);
    CHECK(lineResult.ignoredIndices.size == 0);
    /* An unknown mode must be refused with its own status, and the record used for the refused
       call must still destruct normally. */
    lineParams.mode = 2;
    CHECK(kmath_lineFit(points, 4, &lineParams, &lineResult) == kmath_errBadMode);
    CHECK(kmath_lineFitResult_destruct(&lineResult) == 0);

    CHECK(kmath_circleFitResult_construct(&circleResult) == 0);
    CHECK(circleResult.radius == 1.0);
    CHECK(kmath_circleFitResult_destruct(&circleResult) == 0);
    CHECK(kmath_ellipseFitResult_construct(&ellipseResult) == 0);
    CHECK(kmath_ellipseFitResult_destruct(&ellipseResult) == 0);
    CHECK(kmath_parabolaFitResult_construct(&parabolaResult) == 0);
    CHECK(kmath_parabolaFitResult_destruct(&parabolaResult) == 0);
    CHECK(kmath_pointToPointFitResult_construct(&p2pResult) == 0);
    CHECK(p2pResult.transform.matrix.m00 == 1.0 && p2pResult.transform.matrix.m01 == 0.0);
    CHECK(kmath_pointToLineFitResult_construct(&p2lResult) == 0);

    printf("C API checks: %d failure(s)\n", failures);
    /* The count itself is not returned, because many systems keep only the low eight bits of an
       exit status and 256 failures would then look like success. */
    return failures == 0 ? 0 : 1;
}
