/*
 * Maps a family's command-line word to the factory that builds it; one constant table serves both
 * the listing and the lookup, so its order is the listing order, and an unknown name yields a null
 * pointer.
 */
#include "family.h"

namespace korfit_cli {

namespace {

constexpr FamilyEntry kFamilies[] = {
    {"line", makeLineFamily},
    {"circle", makeCircleFamily},
    {"ellipse", makeEllipseFamily},
    {"parabola", makeParabolaFamily},
    {"p2p", makePointToPointFamily},
    {"p2l", makePointToLineFamily},
#ifdef KORFIT_CLI_HAVE_KORFORM
    {"roundness", makeRoundnessFamily},
    {"straightness", makeStraightnessFamily},
#endif
};

}  // namespace

std::span<const FamilyEntry> families() { return kFamilies; }

std::unique_ptr<Family> makeFamily(std::string_view name) {
    for (const auto& entry : kFamilies) {
        if (entry.name == name) {
            return entry.make();
        }
    }
    return nullptr;
}

}  // namespace korfit_cli
