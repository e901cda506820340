// What the roundness and straightness commands share: the reference
// selector of --reference and the contact points in the reports.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "family.h"

namespace korfit_cli {

// A reference of a form evaluation: the option's word, its name in the
// reports, the library's selector.
struct FormReference {
    std::string_view word;  // "ls"
    std::string_view name;  // "least-squares circle"
    std::int32_t selector;
};

// Reads a --reference value among `known` ("all" selects every one, in
// their order); on failure returns the message.
std::optional<std::string> readReferences(std::string_view value, std::span<const FormReference> known,
                                          std::vector<FormReference>& out);

// "3 points: lines 12 (outer), 40 (inner), ..." for the contacts of a
// result; sides +1 / -1 named by `outer` and `inner`.
std::string contactsText(std::span<const std::int32_t> contacts, std::span<const std::int32_t> sides,
                         std::string_view outer, std::string_view inner, const InputInfo& input);
// A "contacts" array of {index, line, side} objects.
void jsonContacts(JsonWriter& json, std::span<const std::int32_t> contacts, std::span<const std::int32_t> sides,
                  std::string_view outer, std::string_view inner, const InputInfo& input);

}  // namespace korfit_cli
