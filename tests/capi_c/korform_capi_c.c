/*
 * Compiled as strict C99: the form library's umbrella header is usable from
 * C, its status constants carry their bit patterns and do not collide with
 * the fit library's or the runtime's, and its records work from C.
 */
#include <korform/korform.h>

#include <math.h>
#include <stdio.h>
#include <string.h>

/* Running count of failed checks. CHECK adds to it instead of stopping the run, and main turns any
   nonzero count into exit status 1. */
static int failures = 0;

/* The condition is evaluated once, so library calls can sit inside it. A failure does not return,
   so later checks still run on whatever the failed call left behind. */
#define CHECK(condition)                                                       \
    do {                                                                       \
        if (!(condition)) {                                                    \
            printf("%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
            ++failures;                                                        \
        }                                                                      \
    } while (0)

/* Copies the bytes rather than converting the value, so a negative status compares as its 32-bit
   pattern: -1 would give 0xFFFFFFFF. */
static unsigned long pattern(kStatus status) {
    uint32_t bits;
    memcpy(&bits, &status, sizeof bits);
    return (unsigned long)bits;
}

int main(void) {
    /* All four points lie at distance 1 from (1, 1), hence the expected radius 1, centre (1, 1)
       and zero roundness. */
    const kmath_vect square[4] = {{2.0, 1.0}, {1.0, 2.0}, {0.0, 1.0}, {1.0, 0.0}};
    /* The middle point is 0.5 above the chord from (0, 0) to (2, 0), so the narrowest strip
       holding all three is 0.5 wide. */
    const kmath_vect line[3] = {{0.0, 0.0}, {1.0, 0.5}, {2.0, 0.0}};
    kform_roundnessParams roundParams;
    kform_roundnessResult round;
    kform_straightnessParams straightParams;
    kform_straightnessResult straight;
    int32_t holds = 0;

    CHECK(pattern(kform_errTooFewPoints) == 0x80000C01UL);
    CHECK(pattern(kform_errWeightsNotSupported) == 0x80000C0AUL);
    CHECK(kform_errTooFewPoints < 0 && kform_errTooFewPoints != kmath_errTooFewPoints);
    CHECK(kform_errNonFinite != ksys_errOutOfMemory);

    CHECK(kform_roundnessParams_init(&roundParams) == 0);
    CHECK(roundParams.reference == kform_lsci);
    roundParams.reference = kform_mcci;
    CHECK(kform_roundnessResult_construct(&round) == 0);
    CHECK(kform_roundnessFit(square, 4, &roundParams, &round) == 0);
    CHECK(fabs(round.radius - 1.0) < 1e-15 && fabs(round.center.x - 1.0) < 1e-15 && round.ront == 0.0);
    CHECK(kform_roundnessVerify(square, 4, &round, &holds) == 0 && holds == 1);
    /* Changed only after the fit and the verification, which therefore ran with a valid reference. */
    roundParams.reference = 9;
    CHECK(kform_roundnessParams_validate(&roundParams) == kform_errBadReference);
    CHECK(kform_roundnessResult_destruct(&round) == 0);

    CHECK(kform_straightnessParams_init(&straightParams) == 0);
    straightParams.reference = kform_mzli;
    CHECK(kform_straightnessResult_construct(&straight) == 0);
    CHECK(kform_straightnessFit(line, 3, &straightParams, &straight) == 0);
    CHECK(fabs(straight.strt - 0.5) < 1e-15 && straight.contactCount == 3);
    /* The outer points touch one side and the middle point the other; which side carries which
       sign is left open. */
    CHECK(straight.contactSides[0] == straight.contactSides[2] && straight.contactSides[1] == -straight.contactSides[0]);
    CHECK(kform_straightnessVerify(line, 3, &straight, &holds) == 0 && holds == 1);
    CHECK(kform_straightnessResult_destruct(&straight) == 0);

    if (failures == 0) {
        printf("korform C API: all checks passed\n");
    }
    return failures == 0 ? 0 : 1;
}
