/*
 * korform: form evaluation (roundness and straightness) on the korfit fit
 * library and the korrt runtime, behind a flat C interface.
 *
 * The library exports only the functions of these headers; it keeps no
 * state, starts no threads and returns a kStatus from every function
 * (korform/status.h). Link with korform, korfit and korrt (the CMake target
 * korfit::korform brings the other two along; pkg-config: korform).
 */
#ifndef KORFORM_KORFORM_H
#define KORFORM_KORFORM_H

#include "korform/status.h"
#include "korform/roundness.h"
#include "korform/straightness.h"

#endif /* KORFORM_KORFORM_H */
