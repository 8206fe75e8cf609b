// The values that the help's "-n" list shows, written from the value forms
// of the rows, so that the help offers only what the checks accept.
#include "params/conf_help.h"

#include "params/conf_rename.h"
#include "params/port_params.h"

#include "value_forms.h"

#include <deque>
#include <string>
#include <vector>

namespace {

using vf::Kind;

constexpr const char* kSeeAllowed = "see -allowedvalues";

// The separator goes in only once there is text before it: "0" and "1" with "|" give "0|1", and an
// empty list gives an empty text.
std::string joined(const std::vector<std::string>& words, const char* between) {
    std::string text;
    for (const std::string& w : words) text += (text.empty() ? "" : between) + w;
    return text;
}

std::vector<std::string> code_values(const vf::Form& f) {
    std::vector<std::string> values;
    for (const vf::Code& c : f.codes) values.push_back(std::to_string(c.value));
    return values;
}

// The values between angle brackets.
std::string values_of(const vf::Form& f) {
    switch (f.kind) {
        case Kind::Text:
            return "<text>";
        case Kind::OnOff:
            return std::string("<") + vf::kOn + "|" + vf::kOff + ">";
        case Kind::Mac:
            return "<xxxxxxxxxxxx>";
        case Kind::Number:
            // Limits of 0 and 1024 are shown as "<0-1024>".
            return "<" + std::to_string(f.lo) + "-" + std::to_string(f.hi) + ">";
        case Kind::Code:
            return "<" + joined(code_values(f), "|") + ">";
        case Kind::Size: {
            std::vector<std::string> sizes;
            for (long long s : f.sizes) sizes.push_back(std::to_string(s));
            return "<" + joined(sizes, "|") + ">";
        }
        case Kind::PortMode: {
            std::vector<std::string> words;
            for (const vf::Code& m : vf::kModeWords) words.emplace_back(m.word);
            // Which of these modes apply depends on the port, so the text names them all and
            // points to the option that lists the port's own.
            return "<port's modes of " + joined(words, "|") + ", " + kSeeAllowed + ">";
        }
        case Kind::PortNumber:
            return std::string("<") + f.what + " the port offers, " + kSeeAllowed + ">";
    }
    return "";
}

// What a coded value sets: "0 = Disabled, 1 = Wake on Magic Frame".
std::string codes_note(const vf::Form& f) {
    std::vector<std::string> codes;
    for (const vf::Code& c : f.codes) codes.push_back(std::to_string(c.value) + " = " + c.word);
    return joined(codes, ", ");
}

// The rows hold bare pointers into `texts`, so both must live equally long.
struct Built {
    std::deque<std::string> texts;  // a deque keeps the texts where they are
    std::vector<CFI_HELP_PARAM> rows;

    // A growing vector would move its strings, and a short string's characters move with it,
    // leaving earlier pointers dangling.
    const char* keep(std::string text) { return texts.emplace_back(std::move(text)).c_str(); }
};

Built build() {
    Built b;
    for (const vf::Form& f : vf::kForms) {
        const char* note = f.kind == Kind::Code ? b.keep(codes_note(f)) : f.note;
        b.rows.push_back({PortParam[f.row].name, b.keep(values_of(f)), note, nullptr});
    }
    for (const CONF_RENAMED& r : conf_deprecated_names()) b.rows.push_back({r.deprecated, nullptr, nullptr, r.current});
    // The all-null row marks the end, as the caller gets a pointer without a count.
    b.rows.push_back({nullptr, nullptr, nullptr, nullptr});
    return b;
}

}  // namespace

const CFI_HELP_PARAM* conf_help_port_params() {
    // Built on the first call and kept until the program ends, so the returned pointer stays
    // valid; later changes to the row names are not picked up.
    static const Built built = build();
    return built.rows.data();
}
