// A command line as the parser takes it: the input's zero and line-feed
// bytes cut it into arguments. The parser searches a parameter table and a
// command table of this file whose rows only record what they are given,
// so that parsing is tried and no command of the tool runs.
#include "fuzz_support.h"

#include "framework/cfi_parser.h"
#include "framework/cfi_row.h"

#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

// What the rows saw during one parse.
struct Seen {
    std::set<const char*> argv;  // the arguments handed to the parser
    int actions = 0;
    int args_calls = 0;
    std::string value;
};
Seen g_seen;

int set_value(const char* text) {
    lanvora_fuzz::check(text != nullptr, "a value is given");
    g_seen.value = text;
    return g_seen.value.empty() ? 1 : 0;
}
int set_flag(const char* text) { return text ? 0 : 1; }
int check_value() { return g_seen.value == "bad" ? 100 : 0; }

int args(int count, char** list) {
    ++g_seen.args_calls;
    lanvora_fuzz::check(count >= 0 && count <= CFI_MAX_POSITIONAL, "positional arguments within their room");
    for (int i = 0; i < count; ++i)
        lanvora_fuzz::check(g_seen.argv.count(list[i]) == 1, "a positional argument is one of the line's");
    return count > 3 ? 100 : 0;
}
int action() {
    ++g_seen.actions;
    return 0;
}

CFI_PARAM_ROW param_row(int32_t id, const char* name, int32_t type, CFI_SET_FN set, CFI_CHECK_FN check) {
    CFI_PARAM_ROW r{};
    r.id = id;
    r.name = name;
    r.valueType = type;
    r.set = set;
    r.check = check;
    return r;
}

CFI_PARAM_ROW g_params[] = {
    param_row(0, "-v", CFI_VT_FLAG, set_flag, nullptr),
    param_row(1, "-k", CFI_VT_FLAG_KEEP, nullptr, nullptr),
    param_row(2, "-x", CFI_VT_TEXT, set_value, check_value),
    param_row(3, "-n", CFI_VT_INT, nullptr, nullptr),  // takes a value yet cannot store one
    cfi_endRow(),
};

CFI_PARAM_ROW g_commands[] = {
    cfi_cmdRow(10, "-a", "alpha", "", args, action),
    cfi_cmdRow(11, "-b", "beta", "", nullptr, nullptr),  // no action: not supported
    cfi_cmdRow(12, "-c", "gamma", "", args, action),
    cfi_endRow(),
};
CFI_PARAM_ROW g_items[] = {
    cfi_cmdRow(20, "-m", "menu", "", nullptr, action),
    cfi_endRow(),
};
CFI_PARAM_ROW* g_tables[] = {g_commands, g_items, nullptr};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    lanvora_fuzz::begin_input();
    // Arguments: the program name, then the input's pieces.
    std::vector<std::string> pieces{"lanvora"};
    std::string cur;
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == '\0' || data[i] == '\n') {
            pieces.push_back(cur);
            cur.clear();
        } else {
            cur += static_cast<char>(data[i]);
        }
    }
    if (!cur.empty()) pieces.push_back(cur);
    std::vector<std::vector<char>> store;
    store.reserve(pieces.size());
    for (const auto& p : pieces) store.emplace_back(p.c_str(), p.c_str() + p.size() + 1);
    std::vector<char*> argv;
    g_seen = Seen{};
    for (auto& s : store) {
        argv.push_back(s.data());
        g_seen.argv.insert(s.data());
    }
    argv.push_back(nullptr);

    CFI_PARAM_ROW** saved = cfi_allCmdsTbl;
    cfi_allCmdsTbl = g_tables;
    const int rc = cfi_parseCmdLine(static_cast<int>(argv.size() - 1), argv.data(), g_params);
    cfi_allCmdsTbl = saved;
    lanvora_fuzz::check(g_seen.actions <= 1 && g_seen.args_calls <= 1, "one command at the most runs");
    lanvora_fuzz::check(g_seen.actions == 0 || rc == 0, "a command runs only on a line that parsed");

    // One search on its own, as the parameter entry uses it.
    int pos = 0;
    const int argc = static_cast<int>(argv.size() - 1);
    if (argc > 1) {
        searchParamTable(g_params, argv[1], argc, argv.data(), &pos);
        lanvora_fuzz::check(pos >= 0 && pos <= argc, "the position stays on the line");
    }
    return 0;
}
