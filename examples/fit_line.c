/*
 * fit_line: fits a straight line to the points of a text file and prints it.
 *
 *   fit_line [points-file [ignoreCount [mode]]]
 *
 * The file holds one point per line ("x y"); blank lines and lines starting
 * with '#' are skipped. mode 0 is the least-squares line, 1 the minimum-zone
 * line. Without arguments the bundled sample is fitted leaving out 2 points.
 */
#include <korfit/korfit.h>

#include <math.h>
#include <stdio.h>
#include <stdlib.h>

#ifndef KORFIT_SAMPLE_POINTS
#define KORFIT_SAMPLE_POINTS "line_points.txt"
#endif

enum { kMaxPoints = 100000 };

/* Returns 1 once the whole file is read, or 0 after writing the reason to stderr. *count is also
   the index of the next free slot, so it starts at 0 and grows after each store. */
static int readPoints(const char* path, kmath_vect* points, int32_t* count) {
    char line[256];
    FILE* file = fopen(path, "r");
    if (file == NULL) {
        fprintf(stderr, "cannot open %s\n", path);
        return 0;
    }
    *count = 0;
    while (fgets(line, sizeof line, file) != NULL) {
        double x;
        double y;
        if (line[0] == '#' || line[0] == '\n') {
            continue;
        }
        if (sscanf(line, "%lf %lf", &x, &y) != 2) {
            fprintf(stderr, "%s: cannot read a point from: %s", path, line);
            fclose(file);
            return 0;
        }
        /* Tested before the store, so a file of exactly 100000 points is accepted and one more
           point is refused instead of being written past the array. */
        if (*count == kMaxPoints) {
            fprintf(stderr, "%s: more than %d points\n", path, kMaxPoints);
            fclose(file);
            return 0;
        }
        points[*count].x = x;
        points[*count].y = y;
        ++*count;
    }
    fclose(file);
    return 1;
}

int main(int argc, char** argv) {
    /* Static storage keeps an array of this size off the stack. */
    static kmath_vect points[kMaxPoints];
    const char* path = argc > 1 ? argv[1] : KORFIT_SAMPLE_POINTS;
    kmath_lineFitParams params;
    kmath_lineFitResult result;
    int32_t count = 0;
    int32_t i;
    double angle;
    kStatus status;

    /* Exit code 2 means that no fit was tried, 1 that the fit failed, and 0 that a line was
       printed. */
    if (!readPoints(path, points, &count)) {
        return 2;
    }
    /* The init call comes first, so that it cannot overwrite the two settings made below. */
    kmath_lineFitParams_init(&params);
    params.ignoreCount = argc > 2 ? atoi(argv[2]) : 2;
    params.mode = argc > 3 ? atoi(argv[3]) : 0;
    if (kmath_lineFitResult_construct(&result) < 0) {
        fprintf(stderr, "out of memory\n");
        return 2;
    }
    status = kmath_lineFit(points, count, &params, &result);
    printf("points        %d from %s\n", (int)count, path);
    printf("ignoreCount   %d, mode %d\n", (int)params.ignoreCount, (int)params.mode);
    /* Going through uint32_t keeps a negative status at eight hex digits where long has 64 bits:
       -1 prints as 0xFFFFFFFF. */
    printf("status        %d (0x%08lX)\n", (int)status, (unsigned long)(uint32_t)status);
    if (status >= 0) {
        /* The angle lies between -180 and 180 degrees; cosine 0 with sine 1 gives 90. */
        angle = atan2(result.line.sine, result.line.cosine) * 180.0 / 3.14159265358979323846;
        printf("direction     (%.9f, %.9f), %.6f deg\n", result.line.cosine, result.line.sine, angle);
        printf("distance      %.6f  (line: c*y - s*x = d)\n", result.line.distance);
        printf("rms           %.6g%s\n", result.rms, params.mode == 1 ? " (half width)" : "");
        printf("accepted      %d\n", (int)result.accepted);
        printf("left out      ");
        for (i = 0; i < result.ignoredIndices.size; ++i) {
            printf("%d ", (int)result.ignoredIndices.begin[i]);
        }
        printf("\n");
    }
    kmath_lineFitResult_destruct(&result);
    return status >= 0 ? 0 : 1;
}
