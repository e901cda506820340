/*
 * korfit: 2-D geometric fitting behind a flat C interface.
 *
 * This umbrella header gives a caller everything: the status codes, the
 * runtime value types and vectors a caller handles (points, lines, ellipses,
 * parabolas, transforms, korrt vectors and their functions) and every fit
 * family's records and functions.
 *
 * Every function returns a kStatus (0 success, negative failure), keeps no
 * state between calls and no pointer to its arguments, and may run on any
 * thread as long as concurrent calls do not share a result record.
 */
#ifndef KORFIT_KORFIT_H
#define KORFIT_KORFIT_H

#include "korfit/status.h"
#include "korfit/line_fit.h"
#include "korfit/circle_fit.h"
#include "korfit/ellipse_fit.h"
#include "korfit/parabola_fit.h"
#include "korfit/point_to_point_fit.h"
#include "korfit/point_to_line_fit.h"

#endif /* KORFIT_KORFIT_H */
