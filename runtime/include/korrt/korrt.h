/*
 * korrt: everything the runtime offers, in one include.
 */
#ifndef KORRT_KORRT_H
#define KORRT_KORRT_H

#include "korrt/api.h"
#include "korrt/geometry.h"
#include "korrt/shapes.h"
#include "korrt/vectors.h"
#include "korrt/sys.h"
#include "korrt/matrix.h"
#include "korrt/polynomial.h"
#include "korrt/vect3.h"

#endif /* KORRT_KORRT_H */
