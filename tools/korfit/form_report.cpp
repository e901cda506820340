/*
 * Turns a --reference word into the references to evaluate, and writes a result's contact points
 * as a line of text or a JSON array. Both writers walk contacts and sides with one index, so sides
 * must be at least as long as contacts. Both take line numbers from the InputInfo and side names
 * from one helper, which keeps the two reports in agreement.
 */
#include "form_report.h"

namespace korfit_cli {

std::optional<std::string> readReferences(std::string_view value, std::span<const FormReference> known,
                                          std::vector<FormReference>& out) {
    // Emptied before the search, so a refused value leaves no earlier selection behind.
    out.clear();
    if (value == "all") {
        out.assign(known.begin(), known.end());
        return std::nullopt;
    }
    std::string words;
    for (const auto& reference : known) {
        if (reference.word == value) {
            out.push_back(reference);
            return std::nullopt;
        }
        // Collected during the search, so a search without a match has the full list ready; the
        // trailing ", " leads into "or all".
        words += std::string(reference.word) + ", ";
    }
    return "--reference expects " + words + "or all, not " + quoteText(value);
}

namespace {

std::string_view sideName(std::int32_t side, std::string_view outer, std::string_view inner) {
    return side > 0 ? outer : inner;
}

}  // namespace

std::string contactsText(std::span<const std::int32_t> contacts, std::span<const std::int32_t> sides,
                         std::string_view outer, std::string_view inner, const InputInfo& input) {
    if (contacts.empty()) {
        return "none";
    }
    std::string out = std::to_string(contacts.size()) + (contacts.size() == 1 ? " point: line " : " points: lines ");
    for (std::size_t i = 0; i < contacts.size(); ++i) {
        out += (i == 0 ? "" : ", ") + std::to_string(input.lineOf(contacts[i])) + " (" +
               std::string(sideName(sides[i], outer, inner)) + ")";
    }
    return out;
}

void jsonContacts(JsonWriter& json, std::span<const std::int32_t> contacts, std::span<const std::int32_t> sides,
                  std::string_view outer, std::string_view inner, const InputInfo& input) {
    json.beginArray("contacts");
    for (std::size_t i = 0; i < contacts.size(); ++i) {
        json.beginObject()
            .value("index", contacts[i])
            .value("line", input.lineOf(contacts[i]))
            .value("side", sides[i])
            .value("sideName", sideName(sides[i], outer, inner))
            .endObject();
    }
    json.endArray();
}

}  // namespace korfit_cli
