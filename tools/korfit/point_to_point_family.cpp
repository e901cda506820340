// korfit p2p: the 2-D transform that maps from-points (x y) onto matched
// to-points (u v)
// (kmath_pointToPointFitVector, kmath_pointToPointFitWeightedVector).
#include <cmath>

#include "family.h"
#include "options.h"
#include "runtime_vector.h"
#include "transform_text.h"

namespace korfit_cli {

namespace {

constexpr OptionSpec kOptions[] = {
    {"--dof", "N", "transform family: 3 rigid, 4 similarity, 5 axis-scaled, 6 affine (default 6)"},
    {"--rigid", "", "the same as --dof 3: rotation or reflection, and translation"},
    {"--similarity", "", "the same as --dof 4: rotation, uniform scale, translation"},
    {"--axis-scaled", "", "the same as --dof 5: rotation or reflection, a scale per axis, translation"},
    {"--affine", "", "the same as --dof 6: any linear part and translation (the default)"},
    kThresholdOption,
    kWeightsOption,
};

// Options set params_ and weighted_, add() splits each record into the two point vectors, fit()
// fills result_, and the reporting methods apply its transform to from_ and compare with to_.
// Index i is the same pair in from_, to_ and, with --weights, weights_.
class PointToPointFamily final : public Family {
public:
    // Defaults go in before any option is read, so an option changes only its own field. The
    // result constructed here is owned by this object until the destructor releases it.
    PointToPointFamily() {
        kmath_pointToPointFitParams_init(&params_);
        kmath_pointToPointFitResult_construct(&result_);
    }
    ~PointToPointFamily() override { kmath_pointToPointFitResult_destruct(&result_); }

    std::string_view name() const override { return "p2p"; }
    std::string_view summary() const override {
        return "point to point: the rigid, similarity, axis-scaled or affine map of matched point pairs";
    }
    std::string_view description() const override {
        return "Fits the transform T of the chosen family that maps each from-point (x, y) onto its\n"
               "to-point (u, v), minimising the sum of squared distances |(u, v) - T(x, y)|^2 (weighted\n"
               "with --weights). Each record holds the source first: x y u v.";
    }
    std::span<const OptionSpec> options() const override { return kOptions; }

    std::optional<std::string> setOption(std::string_view option, std::string_view value) override {
        if (option == "--dof") {
            // The number is stored before its range is tested, so a refused value stays in
            // params_.dof; the returned problem has to end the run of options.
            if (auto problem = readInt32(option, value, params_.dof)) {
                return problem;
            }
            if (params_.dof < 3 || params_.dof > 6) {
                return "--dof expects 3 (rigid), 4 (similarity), 5 (axis-scaled) or 6 (affine), not " +
                       quoteText(value);
            }
            return std::nullopt;
        }
        if (option == "--threshold") {
            return readThreshold(value, params_.rmsThreshold);
        }
        if (option == "--weights") {
            weighted_ = true;
        } else if (option == "--rigid") {
            // The four named options and --dof write the same field, so the last one given wins:
            // --rigid followed by --dof 5 fits the axis-scaled family.
            params_.dof = 3;
        } else if (option == "--similarity") {
            params_.dof = 4;
        } else if (option == "--axis-scaled") {
            params_.dof = 5;
        } else {
            // The fallback for every option not named above. It sets 6 outright, not relying on
            // the default, so that --affine also undoes an earlier --rigid. An option added to
            // kOptions needs its own branch before this one.
            params_.dof = 6;  // --affine
        }
        return std::nullopt;
    }

    // add() reads by these positions: the source point in 0 and 1, the target in 2 and 3, and the
    // weight, if asked for, in 4.
    Columns columns() const override {
        Columns columns{{"x", "y", "u", "v"}, false};
        if (weighted_) {
            columns.names.emplace_back("w");
        }
        return columns;
    }
    // No record is refused here, as any pair of points can be taken. weighted_ must not change
    // between records, or weights_ would fall out of step with the points.
    std::optional<RecordProblem> add(std::span<const double> v) override {
        from_.push({v[0], v[1]});
        to_.push({v[2], v[3]});
        if (weighted_) {
            weights_.push(v[4]);
        }
        return std::nullopt;
    }
    std::int64_t size() const override { return to_.size(); }

    kStatus fit() override {
        // The library takes the to-points first, while a record holds the from-points first. Both
        // vectors have the same type, so the compiler would not notice a swap, which would fit the
        // map from (u, v) back to (x, y).
        return weighted_ ? kmath_pointToPointFitWeightedVector(&params_, to_.get(), from_.get(), weights_.get(),
                                                               &result_)
                         : kmath_pointToPointFitVector(&params_, to_.get(), from_.get(), &result_);
    }

    bool accepted() const override { return result_.accepted != 0; }

    // The distance of each mapped from-point from its to-point.
    Deviations deviations() const override {
        Deviations out;
        out.layout = DeviationLayout::PerRecord;
        out.what = "distance |(u, v) - T(x, y)|";
        out.across = "record";
        // A distance has no side, so the values are marked as unsigned; the point-to-line
        // deviations, in contrast, carry a sign.
        out.signedValues = false;
        for (std::int64_t i = 0; i < to_.size(); ++i) {
            kmath_vect mapped{};
            kmath_xformLinear_mapPoint(&result_.transform, &from_[i], &mapped);
            // A mapped point (1, 1) with the to-point (4, 5) differs by 3 and 4 and gives the
            // distance 5. Weights do not enter: the value is the plain distance even with
            // --weights.
            out.values.push_back({i, static_cast<double>(i), std::hypot(to_[i].x - mapped.x, to_[i].y - mapped.y)});
        }
        return out;
    }

    void report(TextReport& text, const InputInfo&) const override {
        text.row("transform", dofName(params_.dof) + ", maps the from-points (x, y) onto the to-points (u, v)");
        reportTransform(text, result_.transform, params_.dof);
        // The suffix tells the reader that this rms cannot be recomputed from the plain distances
        // alone.
        text.row("rms", number(result_.rms) + (weighted_ ? " (weighted)" : ""));
        text.row("accepted", acceptedText(result_.accepted, params_.rmsThreshold));
    }

    void json(JsonWriter& json, bool, const InputInfo&) const override {
        json.beginObject("params")
            .value("rmsThreshold", params_.rmsThreshold)
            .value("dof", params_.dof)
            .value("dofName", dofFamily(params_.dof))
            .value("weighted", weighted_)
            .endObject();
        json.beginObject("result")
            .value("accepted", result_.accepted != 0)
            .transform("transform", result_.transform)
            .value("rms", result_.rms)
            .endObject();
    }

    // The to-points, their key and the name of the family are added before the test of
    // `succeeded`, so a failed fit still yields a picture of the targets. Nothing that reads
    // result_ may move above that test.
    void draw(Picture& picture, bool succeeded) const override {
        const auto target = [this](std::int64_t i) { return to_[i]; };
        picture.addPoints("target", to_.size(), target);
        picture.addKey("target", "to-point (u, v)");
        picture.addLegend("p2p fit, " + dofName(params_.dof));
        if (!succeeded) {
            return;
        }
        const auto mapped = [this](std::int64_t i) {
            kmath_vect out{};
            kmath_xformLinear_mapPoint(&result_.transform, &from_[i], &out);
            return out;
        };
        picture.addPoints("mapped", from_.size(), mapped);
        picture.addKey("mapped", "from-point (x, y) mapped by the fit");
        // Both ends use the same index and the same count as the two point sets, so each segment
        // joins a mapped point to its own target.
        picture.addSegments("residual", to_.size(), mapped, target);
        for (auto& line : transformLegend(result_.transform, params_.dof)) {
            picture.addLegend(std::move(line));
        }
        picture.addLegend("rms " + number(result_.rms) + " over " + std::to_string(to_.size()) + " pairs");
    }

private:
    kmath_pointToPointFitParams params_{};
    kmath_pointToPointFitResult result_{};
    bool weighted_ = false;
    PointVector to_;
    // Has the same length as to_, since add() pushes to both; size() may therefore count either.
    PointVector from_;
    WeightVector weights_;
};

}  // namespace

std::unique_ptr<Family> makePointToPointFamily() { return std::make_unique<PointToPointFamily>(); }

}  // namespace korfit_cli
