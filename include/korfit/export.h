/*
 * korfit export macro and the runtime types every korfit header uses.
 */
#ifndef KORFIT_EXPORT_H
#define KORFIT_EXPORT_H

#include "korrt/korrt.h"

#if defined(_WIN32)
#  if defined(KORFIT_BUILDING)
#    define KORFIT_API __declspec(dllexport)
#  else
#    define KORFIT_API __declspec(dllimport)
#  endif
#else
#  define KORFIT_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
#  define KORFIT_BEGIN_C extern "C" {
#  define KORFIT_END_C }
#else
#  define KORFIT_BEGIN_C
#  define KORFIT_END_C
#endif

#endif /* KORFIT_EXPORT_H */
