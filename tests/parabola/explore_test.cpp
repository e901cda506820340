/*
 * Prints parabola fits for reading by eye; it has no expectations of its own, so only checks
 * inside the harness helpers can fail it. Points of y = 2x^2 + 1 are fitted at rising iteration
 * counts and then rescaled; turned parabolas follow, first exact, then noisy.
 */
#include <cstdio>
#include "parabola_harness.h"
namespace korfit_test {
TEST(Explore, Example) {
    std::vector<kmath_vect> pts;
    for (int x = -3; x <= 3; ++x) pts.push_back({double(x), 2.0*x*x+1});
    for (int it : {1, 5, 50}) {
        ParabolaFit f = fitParabola(pts, it);
        kmath_vect v = vertexOf(f.result.parabola.pose);
        std::printf("it %d status %x coef %.17g rms %.3g turn %.17g vertex %.17g %.17g\n", it, f.status, f.result.parabola.coefficient, f.result.rms, turnOf(f.result.parabola.pose), v.x, v.y);
    }
    for (double scale : {1e-4, 1e-2, 1.0, 1e2, 1e4, 3e4}) {
        // Scaling both coordinates by s divides the coefficient by s: at s = 100, 2 becomes 0.02,
        // so coefficient*scale stays comparable across rows.
        std::vector<kmath_vect> s; for (auto p : pts) s.push_back({p.x*scale, p.y*scale});
        ParabolaFit f = fitParabola(s, 1);
        std::printf("scale %g status %x coef*scale %.17g rms/scale %.3g\n", scale, f.status, f.result.parabola.coefficient*scale, f.result.rms/scale);
    }
    std::mt19937_64 rng(7);
    for (double ang : {0.3, 1.0, 2.0, -2.5}) {
        TrueParabola t{ang, {5.0, -3.0}, 0.4};
        auto p = pointsOn(t, evenlySpaced(20, -2.0, 5.0));
        for (int it : {1, 10, 100, 1000}) {
            ParabolaFit f = fitParabola(p, it);
            std::printf("ang %g it %d status %x coef %.10g rms %.3g turn %.10g gap %.3g\n", ang, it, f.status, f.result.parabola.coefficient, f.result.rms, turnOf(f.result.parabola.pose), curveGap(f.result.parabola, t, evenlySpaced(11,-2,5)));
        }
        auto q = noisyParabola(rng, t, 30, -2.0, 5.0, 0.05);
        for (int it : {1, 10, 100, 1000}) {
            ParabolaFit f = fitParabola(q, it);
            std::printf("noisy ang %g it %d status %x coef %.10g rms %.10g turn %.10g\n", ang, it, f.status, f.result.parabola.coefficient, f.result.rms, turnOf(f.result.parabola.pose));
        }
        // The reference is centred on the angle of the 1000-iteration fit, so compare it with the
        // last noisy rms.
        std::printf("  ref min %.10g\n", referenceMinimumNear(q, {}, turnOf(fitParabola(q, 1000).result.parabola.pose), 0.3, 300));
    }
}
}
