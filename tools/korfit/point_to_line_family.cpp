// korfit p2l: the affine transform that maps points onto matched lines
// (kmath_pointToLineFitVector, kmath_pointToLineFitWeightedVector).
#include <cmath>
#include <numbers>

#include "family.h"
#include "options.h"
#include "runtime_vector.h"
#include "transform_text.h"

namespace korfit_cli {

namespace {

constexpr OptionSpec kOptions[] = {
    {"--angle", "", "give each line as angle_deg d (its direction in degrees) instead of c s d (default: c s d)"},
    {"--dof", "N", "degrees of freedom of the transform; only 6 (affine, the default) is valid"},
    kThresholdOption,
    kWeightsOption,
};

// Length of the line pieces drawn around each mapped point, as a share of
// the picture's extent.
constexpr double kLinePiece = 0.06;

// The options come first, since columns() and add() both depend on angles_ and weighted_; then
// add() takes one record at a time, fit() fills result_, and the reporting methods read it.
// points_, lines_ and weights_ run in parallel: index i is the same record in each, so a record
// must be pushed to all of them or to none.
class PointToLineFamily final : public Family {
public:
    // The init call sets the parameters' defaults before setOption overwrites single fields. The
    // constructed result belongs to this object and is released once, in the destructor.
    PointToLineFamily() {
        kmath_pointToLineFitParams_init(&params_);
        kmath_pointToLineFitResult_construct(&result_);
    }
    ~PointToLineFamily() override { kmath_pointToLineFitResult_destruct(&result_); }

    std::string_view name() const override { return "p2l"; }
    std::string_view summary() const override { return "point to line: the affine map of points onto matched lines"; }
    std::string_view description() const override {
        return "Fits the affine transform T that maps each point onto its line, minimising the sum of\n"
               "squared distances of T(x, y) from the lines (weighted with --weights). A line is the set\n"
               "of points with c*y - s*x = d for its direction (c, s) and signed distance d; a direction\n"
               "that is not of unit length is scaled to it (with d), which leaves the line as it is.";
    }
    std::span<const OptionSpec> options() const override { return kOptions; }

    // An empty return means the option was taken; a returned text is the problem to show.
    std::optional<std::string> setOption(std::string_view option, std::string_view value) override {
        if (option == "--dof") {
            // readInt32 stores the number in params_.dof before the test below sees it, so after a
            // refusal the field holds the refused value.
            if (auto problem = readInt32(option, value, params_.dof)) {
                return problem;
            }
            if (params_.dof != 6) {
                return "--dof: the point-to-line fit is affine only (6), not " + quoteText(value);
            }
            return std::nullopt;
        }
        if (option == "--threshold") {
            return readThreshold(value, params_.rmsThreshold);
        }
        if (option == "--weights") {
            weighted_ = true;
        } else {
            // Every option not matched above lands here. A new entry in kOptions needs its own
            // branch before this one, or it would silently turn on angle input.
            angles_ = true;  // --angle
        }
        return std::nullopt;
    }

    // The order here fixes the positions add() reads: x y angle_deg d with --angle, else x y c s
    // d, and w last in both. Changing the order or inserting a column means changing the indices
    // in add() too.
    Columns columns() const override {
        Columns columns{{"x", "y"}, false};
        if (angles_) {
            columns.names.insert(columns.names.end(), {"angle_deg", "d"});
        } else {
            columns.names.insert(columns.names.end(), {"c", "s", "d"});
        }
        if (weighted_) {
            columns.names.emplace_back("w");
        }
        return columns;
    }

    std::optional<RecordProblem> add(std::span<const double> v) override {
        double c = 0.0, s = 0.0, d = 0.0;
        if (angles_) {
            // 90 degrees gives c = 0 (up to rounding) and s = 1, so c*y - s*x = d becomes -x = d:
            // the record's d = -3 is then the vertical line x = 3. The direction has unit length
            // by construction and needs no scaling.
            const double radians = v[2] * (std::numbers::pi / 180.0);
            c = std::cos(radians);
            s = std::sin(radians);
            d = v[3];
        } else {
            // Dividing c, s and d by the same length keeps the line: 3 4 10 has length 5 and
            // becomes 0.6 0.8 2, and 3y - 4x = 10 is the same line as 0.6y - 0.8x = 2.
            const double length = std::hypot(v[2], v[3]);
            // The negated comparison refuses a NaN length as well as zero. The last test catches a
            // tiny direction that makes d overflow, such as d = 1e10 with length 1e-300. All
            // checks come before the first push, so a refused record leaves the vectors equally
            // long.
            if (!(length > 0.0) || !std::isfinite(length) || !std::isfinite(v[4] / length)) {
                return RecordProblem{2, 3, "the direction (c, s) must have a length (it is " +
                                                pointText(v[2], v[3]) + ")"};
            }
            c = v[2] / length;
            s = v[3] / length;
            d = v[4] / length;
        }
        kmath_shapeFLine line{};
        kmath_shapeFLine_initCosSinDistance(&line, c, s, d);
        points_.push({v[0], v[1]});
        lines_.push(line);
        if (weighted_) {
            // The weight is the last column, whose index depends on the line format: 4 with
            // --angle, 5 without.
            weights_.push(v[columns().names.size() - 1]);
        }
        return std::nullopt;
    }
    std::int64_t size() const override { return points_.size(); }

    // weights_ is filled only with --weights, so the unweighted call must not be given it.
    kStatus fit() override {
        return weighted_ ? kmath_pointToLineFitWeightedVector(&params_, points_.get(), lines_.get(), weights_.get(),
                                                              &result_)
                         : kmath_pointToLineFitVector(&params_, points_.get(), lines_.get(), &result_);
    }

    bool accepted() const override { return result_.accepted != 0; }

    // The signed distance of each mapped point from its line (positive on
    // the side the normal (-s, c) points to).
    Deviations deviations() const override {
        Deviations out;
        out.layout = DeviationLayout::PerRecord;
        out.what = "signed distance of T(x, y) from its line";
        out.across = "record";
        for (std::int64_t i = 0; i < points_.size(); ++i) {
            kmath_vect mapped{};
            kmath_xformLinear_mapPoint(&result_.transform, &points_[i], &mapped);
            double r = 0.0;  // s*x - c*y + d
            kmath_shapeFLine_distanceFrom(&lines_[i], &mapped, &r);
            // The sign is turned to give c*y - s*x - d. For the line y = 2 (c = 1, s = 0, d = 2)
            // and a mapped point (5, 3), r is -1 and the stored deviation +1, as the point lies
            // above the line.
            out.values.push_back({i, static_cast<double>(i), -r});
        }
        return out;
    }

    void report(TextReport& text, const InputInfo&) const override {
        text.row("transform", dofName(params_.dof) + ", maps the points onto their lines");
        reportTransform(text, result_.transform, params_.dof);
        text.row("rms", number(result_.rms) + (weighted_ ? " (weighted)" : "") + ", point-to-line distance");
        text.row("accepted", acceptedText(result_.accepted, params_.rmsThreshold));
    }

    void json(JsonWriter& json, bool, const InputInfo&) const override {
        json.beginObject("params")
            .value("rmsThreshold", params_.rmsThreshold)
            .value("dof", params_.dof)
            .value("dofName", dofFamily(params_.dof))
            .value("weighted", weighted_)
            .value("angles", angles_)
            .endObject();
        json.beginObject("result")
            .value("accepted", result_.accepted != 0)
            .transform("transform", result_.transform)
            .value("rms", result_.rms)
            .endObject();
    }

    // Also serves a failed fit: the points are then drawn where they were read, with their lines,
    // and the residuals, transform and rms are left out.
    void draw(Picture& picture, bool succeeded) const override {
        picture.addLegend("p2l fit, " + dofName(params_.dof));
        const bool mapped = succeeded;
        const auto at = [this, mapped](std::int64_t i) {
            // result_.transform is used only after a successful fit; otherwise the input point
            // stands for itself.
            kmath_vect out = points_[i];
            if (mapped) {
                kmath_xformLinear_mapPoint(&result_.transform, &points_[i], &out);
            }
            return out;
        };
        picture.addPoints(mapped ? "mapped" : "source", points_.size(), at);
        picture.addKey(mapped ? "mapped" : "source", mapped ? "point mapped by the fit" : "point (not mapped)");
        picture.addKey("target-line", "its line");
        const auto box = picture.extent();
        // Must follow addPoints, which sets the extent. The length is a share of the diagonal: an
        // extent of 300 by 400 has diagonal 500 and gives pieces of 30. Without points there is no
        // extent and 1.0 stands in.
        const double piece = box ? kLinePiece * std::hypot(box->maxX - box->minX, box->maxY - box->minY) : 1.0;
        // Each line as a piece centred at the foot of its mapped point.
        const auto foot = [this, at](std::int64_t i) {
            const kmath_vect p = at(i);
            double r = 0.0;
            kmath_shapeFLine_distanceFrom(&lines_[i], &p, &r);
            double c = 0.0, s = 0.0;
            kmath_shapeFLine_getCosine(&lines_[i], &c);
            kmath_shapeFLine_getSine(&lines_[i], &s);
            // Moves p by r along (-s, c), the line's unit normal, which lands on the line because
            // r is s*x - c*y + d. For y = 2 and p = (5, 3), r = -1 gives the foot (5, 2).
            return kmath_vect{p.x - r * s, p.y + r * c};
        };
        const auto end = [this, foot, piece](std::int64_t i, double side) {
            const kmath_vect f = foot(i);
            double c = 0.0, s = 0.0;
            kmath_shapeFLine_getCosine(&lines_[i], &c);
            kmath_shapeFLine_getSine(&lines_[i], &s);
            // Goes half a piece from the foot along the direction (c, s); side is -1 for one end
            // and 1 for the other.
            return kmath_vect{f.x + side * piece / 2 * c, f.y + side * piece / 2 * s};
        };
        picture.addSegments("target-line", points_.size(), [end](std::int64_t i) { return end(i, -1.0); },
                            [end](std::int64_t i) { return end(i, 1.0); });
        if (!succeeded) {
            return;
        }
        // Each residual runs from the mapped point to its foot, so its length is the size of the
        // deviation that deviations() reports.
        picture.addSegments("residual", points_.size(), at, foot);
        for (auto& line : transformLegend(result_.transform, params_.dof)) {
            picture.addLegend(std::move(line));
        }
        picture.addLegend("rms " + number(result_.rms) + " over " + std::to_string(points_.size()) +
                          " point-line pairs");
    }

private:
    kmath_pointToLineFitParams params_{};
    kmath_pointToLineFitResult result_{};
    bool weighted_ = false;
    // Both flags must be final before the first add(), which reads the record by them.
    bool angles_ = false;
    PointVector points_;
    LineVector lines_;
    WeightVector weights_;
};

}  // namespace

std::unique_ptr<Family> makePointToLineFamily() { return std::make_unique<PointToLineFamily>(); }

}  // namespace korfit_cli
