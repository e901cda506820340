// korfit straightness: the straightness of a profile against the
// least-squares and the minimum-zone line (kform_straightnessFit), with the
// figures, the contacts and their certificate.
#include <cmath>
#include <limits>
#include <vector>

#include <korform/korform.h>

#include "family.h"
#include "form_report.h"
#include "options.h"
#include "runtime_vector.h"

namespace korfit_cli {

namespace {

constexpr FormReference kReferences[] = {
    {"ls", "least-squares line", kform_lsli},
    {"mz", "minimum-zone line", kform_mzli},
};

constexpr OptionSpec kOptions[] = {
    {"--reference", "R", "ls (least-squares line, the default), mz (minimum zone) or all"},
};

std::string_view styleOf(std::int32_t selector) { return selector == kform_mzli ? "reference-mz" : "reference-ls"; }

// The unit direction (c, s) of a line and its normal (-s, c).
struct Frame {
    kmath_vect along;
    kmath_vect normal;
};
Frame frameOf(const kmath_shapeFLine& line) {
    double c = 0.0, s = 0.0;
    kmath_shapeFLine_getCosine(&line, &c);
    kmath_shapeFLine_getSine(&line, &s);
    return {{c, s}, {-s, c}};
}

class StraightnessFamily final : public Family {
public:
    StraightnessFamily() : references_{kReferences[0]} {}
    ~StraightnessFamily() override {
        for (auto& result : results_) {
            kform_straightnessResult_destruct(&result);
        }
    }

    std::string_view name() const override { return "straightness"; }
    std::string_view summary() const override {
        return "straightness of a profile: least-squares or minimum-zone reference line";
    }
    std::string_view description() const override {
        return "Evaluates the straightness of a profile against a reference line: the least-squares line\n"
               "(perpendicular distances), the minimum-zone line (the center line of the narrowest band of\n"
               "two parallel lines holding every point), or both. Reports STRt (peak to valley), STRp, STRv,\n"
               "STRq, the contact points of the zone and their certificate, and the least-squares line's\n"
               "uncertainties. STRp and STRv are taken on the side the line's normal (-s, c) points to;\n"
               "the peak and valley rows and the picture measure upwards (to the left of the line run\n"
               "with x growing).";
    }
    std::span<const OptionSpec> options() const override { return kOptions; }

    std::optional<std::string> setOption(std::string_view, std::string_view value) override {
        return readReferences(value, kReferences, references_);  // --reference
    }

    Columns columns() const override { return {{"x", "y"}, false}; }
    std::optional<RecordProblem> add(std::span<const double> v) override {
        if (points_.size() == std::numeric_limits<std::int32_t>::max()) {
            return RecordProblem{0, 1, "more points than the evaluation takes (2147483647)"};
        }
        points_.push({v[0], v[1]});
        return std::nullopt;
    }
    std::int64_t size() const override { return points_.size(); }

    kStatus fit() override {
        const auto count = static_cast<std::int32_t>(points_.size());
        const kmath_vect* points = points_.values().data();
        for (const auto& reference : references_) {
            kform_straightnessParams params{};
            kform_straightnessParams_init(&params);
            params.reference = reference.selector;
            kform_straightnessResult& result = results_.emplace_back();
            if (const kStatus status = kform_straightnessResult_construct(&result); status < 0) {
                results_.pop_back();
                return status;
            }
            if (const kStatus status = kform_straightnessFit(points, count, &params, &result); status < 0) {
                return status;
            }
            std::int32_t holds = 0;
            kform_straightnessVerify(points, count, &result, &holds);
            certified_.push_back(holds != 0);
        }
        return 0;
    }
    bool accepted() const override { return true; }

    // Deviations from the first reference along it, from the foot of the
    // points' centroid; every evaluated reference line (and the zone's
    // edges) drawn among them.
    Deviations deviations() const override {
        Deviations out;
        out.layout = DeviationLayout::Along;
        out.what = "from the " + std::string(references_[0].name) + ", positive above it";
        out.across = "distance along the line from the foot of the centroid";
        out.baseStyle = std::string(styleOf(references_[0].selector));
        if (results_.empty()) {
            return out;
        }
        const kform_straightnessResult& first = results_[0];
        // Whichever way the library directs the line, the picture runs along
        // it to the right (x growing), so that a peak points up.
        Frame f = frameOf(first.line);
        if (f.along.x < 0.0 || (f.along.x == 0.0 && f.along.y < 0.0)) {
            f = {{-f.along.x, -f.along.y}, {-f.normal.x, -f.normal.y}};
        }
        const kmath_vect origin = footOfCentroid(first.line);
        for (std::int64_t i = 0; i < points_.size(); ++i) {
            const double dx = points_[i].x - origin.x, dy = points_[i].y - origin.y;
            out.values.push_back({i, dx * f.along.x + dy * f.along.y, dx * f.normal.x + dy * f.normal.y});
        }
        for (const auto& result : results_) {
            const std::string style(styleOf(result.reference));
            // A line n . p = e in the first line's frame: p = origin + t along + v normal
            // gives v = (e - n . origin - t n . along) / (n . normal).
            const Frame g = frameOf(result.line);
            const double across = g.normal.x * f.normal.x + g.normal.y * f.normal.y;
            const double slope = -(g.normal.x * f.along.x + g.normal.y * f.along.y) / across;
            const double base = g.normal.x * origin.x + g.normal.y * origin.y;
            const auto curve = [&](double e) { return ReferenceCurve{style, (e - base) / across, slope, 0.0}; };
            if (&result != &first) {
                out.references.push_back(curve(result.offset));
            }
            if (result.reference == kform_mzli) {
                out.references.push_back(curve(result.offset + result.strp));
                out.references.push_back(curve(result.offset - result.strv));
            }
            for (std::int32_t k = 0; k < result.contactCount; ++k) {
                out.contacts.push_back(result.contacts[k]);
            }
        }
        return out;
    }

    void report(TextReport& text, const InputInfo& input) const override {
        for (std::size_t k = 0; k < results_.size(); ++k) {
            const kform_straightnessResult& r = results_[k];
            const Frame f = frameOf(r.line);
            text.row("reference", std::string(references_[k].name) + " (" + std::string(references_[k].word) + ")");
            text.row("line", term(f.along.x, "y", true) + term(-f.along.y, "x", false) + " = " + number(r.offset));
            text.row("normal", pointText(f.normal.x, f.normal.y) + ", the side of positive deviations (STRp)");
            text.row("angle", number(r.angle) + " rad, " + number(degrees(r.angle)) + " deg, of the direction " +
                                  pointText(f.along.x, f.along.y));
            text.row("STRt", number(r.strt) + ", peak to valley");
            text.row("STRp", number(r.strp) + ", the highest peak");
            text.row("STRv", number(r.strv) + ", the deepest valley");
            text.row("STRq", number(r.strq) + ", root mean square");
            if (r.reference == kform_lsli) {
                text.row("u(angle)", number(r.uAngle) + " rad, standard uncertainty");
                text.row("u(offset)", number(r.uOffset));
            } else {
                text.row("contacts", contactsText({r.contacts, static_cast<std::size_t>(r.contactCount)},
                                                  {r.contactSides, static_cast<std::size_t>(r.contactCount)},
                                                  "normal's side", "other side", input));
                text.row("certificate", certified_[k] ? "holds" : "does not hold");
            }
            text.row("points", std::to_string(r.pointCount) + " evaluated");
        }
    }

    void json(JsonWriter& json, bool, const InputInfo& input) const override {
        json.beginObject("params");
        json.beginArray("references");
        for (const auto& reference : references_) {
            json.beginObject().value("reference", reference.selector).value("name", reference.word).endObject();
        }
        json.endArray().endObject();
        json.beginArray("results");
        // After a failure the last record is the failed one, as the library left it.
        for (std::size_t k = 0; k < results_.size(); ++k) {
            const kform_straightnessResult& r = results_[k];
            const Frame f = frameOf(r.line);
            json.beginObject()
                .value("reference", r.reference)
                .value("referenceName", references_[k].word)
                .beginObject("line")
                .value("cosine", f.along.x)
                .value("sine", f.along.y)
                .value("distance", r.line.distance)
                .endObject()
                .value("angle", r.angle)
                .value("angleDegrees", degrees(r.angle))
                .value("offset", r.offset)
                .value("strt", r.strt)
                .value("strp", r.strp)
                .value("strv", r.strv)
                .value("strq", r.strq);
            jsonContacts(json, {r.contacts, static_cast<std::size_t>(r.contactCount)},
                         {r.contactSides, static_cast<std::size_t>(r.contactCount)}, "normal", "other", input);
            json.value("uAngle", r.uAngle).value("uOffset", r.uOffset);
            json.beginArray("covariance");
            for (const double c : r.covariance) {
                json.value({}, c);
            }
            json.endArray()
                .value("pointCount", r.pointCount)
                .value("certified", k < certified_.size() && certified_[k])
                .endObject();
        }
        json.endArray();
    }

    void draw(Picture& picture, bool succeeded) const override {
        picture.addPoints("point", points_.size(), [this](std::int64_t i) { return points_[i]; });
        picture.addKey("point", "measured point");
        picture.addLegend("straightness, " +
                          std::string(references_.size() == 1 ? references_[0].name : "both references"));
        if (!succeeded) {
            return;
        }
        std::vector<kmath_vect> contacts;
        for (std::size_t k = 0; k < results_.size(); ++k) {
            const kform_straightnessResult& r = results_[k];
            const std::string style(styleOf(r.reference));
            const Frame f = frameOf(r.line);
            const kmath_vect foot = footOfCentroid(r.line);
            picture.addLine(style, foot, f.along);
            picture.addKey(style, std::string(references_[k].name));
            picture.addLegend(std::string(references_[k].word) + ": angle " + number(degrees(r.angle)) +
                              " deg, STRt " + number(r.strt) + ", STRp " + number(r.strp) + ", STRv " +
                              number(r.strv) + ", STRq " + number(r.strq));
            for (std::int32_t c = 0; c < r.contactCount; ++c) {
                contacts.push_back(points_[r.contacts[c]]);
            }
        }
        if (!contacts.empty()) {
            picture.addPoints("contact", static_cast<std::int64_t>(contacts.size()),
                              [&contacts](std::int64_t i) { return contacts[static_cast<std::size_t>(i)]; });
            picture.addKey("contact", "contact point");
        }
    }

private:
    // The foot of the perpendicular from the points' centroid (summed about
    // the first point, so far from the origin nothing is lost) onto a line.
    kmath_vect footOfCentroid(const kmath_shapeFLine& line) const {
        const kmath_vect origin = points_[0];
        double sx = 0.0, sy = 0.0;
        for (std::int64_t i = 0; i < points_.size(); ++i) {
            sx += points_[i].x - origin.x;
            sy += points_[i].y - origin.y;
        }
        const double n = static_cast<double>(points_.size());
        const kmath_vect centroid{origin.x + sx / n, origin.y + sy / n};
        double residual = 0.0;  // s*x - c*y + d
        kmath_shapeFLine_distanceFrom(&line, &centroid, &residual);
        const Frame f = frameOf(line);
        return {centroid.x - residual * f.along.y, centroid.y + residual * f.along.x};
    }

    std::vector<FormReference> references_;
    PointVector points_;
    std::vector<kform_straightnessResult> results_;
    std::vector<bool> certified_;
};

}  // namespace

std::unique_ptr<Family> makeStraightnessFamily() { return std::make_unique<StraightnessFamily>(); }

}  // namespace korfit_cli
