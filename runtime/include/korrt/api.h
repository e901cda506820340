/*
 * korrt: the geometry and numeric runtime that korfit stands on.
 *
 * Common definitions: the export macro, the status type and the runtime's
 * own status codes. Every runtime function that can fail returns a kStatus:
 * 0 (or above) is success, a negative value is a failure that callers pass up
 * unchanged. No runtime function throws, keeps a pointer to its arguments
 * after it returns, or writes an output on failure unless its documentation
 * says so.
 */
#ifndef KORRT_API_H
#define KORRT_API_H

#include <stddef.h>
#include <stdint.h>

#if defined(_WIN32)
#  if defined(KORRT_BUILDING)
#    define KORRT_API __declspec(dllexport)
#  else
#    define KORRT_API __declspec(dllimport)
#  endif
#else
#  define KORRT_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
#  define KORRT_BEGIN_C extern "C" {
#  define KORRT_END_C }
#else
#  define KORRT_BEGIN_C
#  define KORRT_END_C
#endif

/** Status of every call: 0 success, negative failure, never positive. */
typedef int32_t kStatus;

/**
 * Builds a negative kStatus constant from its 32-bit hexadecimal pattern
 * (0x80000582 and the like) without relying on implementation-defined
 * unsigned-to-signed conversion.
 */
#define KORRT_STATUS(pattern) ((kStatus)((long long)(pattern) - 0x100000000LL))

/* Runtime status codes. The library passes each of them up unchanged. */

/** An allocation failed (or was refused by the allocation-failure test hook). */
#define ksys_errOutOfMemory KORRT_STATUS(0x80000901)
/** An element count or matrix dimension is negative or too large to allocate. */
#define ksys_errBadCount KORRT_STATUS(0x80000902)
/** A required pointer argument is null. */
#define ksys_errNullPointer KORRT_STATUS(0x80000903)
/** The default status of the cancellation poll when a handler asks to stop. */
#define ksys_errCancelled KORRT_STATUS(0x80000904)
/** The request is valid but not supported by this runtime (e.g. a generic
 *  vector with an operation table). */
#define ksys_errUnsupported KORRT_STATUS(0x80000905)
/** A transform or 2 x 2 matrix cannot be inverted (zero or non-finite determinant). */
#define kmath_errSingularTransform KORRT_STATUS(0x80000910)
/** A conic passed to kmath_shapeEllipse_initAlgebraic is not an ellipse (a
 *  parabola, hyperbola or a pair of lines: 4AC - B^2 is not positive). */
#define kmath_errConicNotEllipse KORRT_STATUS(0x80000922)
/** A conic has an elliptic discriminant but describes no real curve (an
 *  imaginary ellipse, a single point) or has non-finite coefficients. */
#define kmath_errConicImaginary KORRT_STATUS(0x80000924)
/** Matrix operands have shapes the operation cannot combine. */
#define kmath_errMatrixDimensions KORRT_STATUS(0x80000930)
/** A linear system is singular or too ill-conditioned for the requested limit. */
#define kmath_errMatrixSingular KORRT_STATUS(0x80000931)
/** An iterative numeric method did not produce a finite result. */
#define kmath_errNotConverged KORRT_STATUS(0x80000932)
/** A fixed-point result does not fit in its 64-bit integer. */
#define kmath_errFixedPointOverflow KORRT_STATUS(0x80000940)

#endif /* KORRT_API_H */
