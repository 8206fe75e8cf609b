// Answer lines of the tool library's keyword interface, as the mk back end
// turns them into port settings: any text either converts to a value the
// setting can hold or is refused with 9.
#include "fuzz_support.h"

#include "../src/api/mk/mk_keyword.h"

#include <algorithm>
#include <string>

// Runs one answer text through the converters in turn and checks status and output together, since
// a refusal has its own output rule: a choice, checksum or number becomes 0, a flag stays as it
// was, and a priority becomes 2.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    lanvora_fuzz::begin_input();
    const std::string text = lanvora_fuzz::c_text(data, size);
    const char* a = text.c_str();

    for (const mk::ChoiceMap& m : mk::kChoiceMaps) {
        // The choice is the entry's position in the table, so m must be a reference; a copy's
        // address would give no index.
        const auto c = static_cast<mk::Choice>(&m - mk::kChoiceMaps);
        CNA_UINT32 v = 7;
        CNA_STATUS st = mk::answer_choice(a, c, &v);
        auto l = m.list();
        lanvora_fuzz::check(st == 9 ? v == 0 : (st == 0 && std::find(l.begin(), l.end(), v) != l.end()),
                            "a choice answer gives a listed value or 9 with 0");
    }
    CNA_BOOLEAN b = 7;
    CNA_STATUS st = mk::answer_flag(a, &b);
    lanvora_fuzz::check(st == 9 ? b == 7 : (st == 0 && b <= 1), "a flag answer gives 0/1 or 9");
    CNA_JUMBOFRAMES_CFG j;
    st = mk::answer_jumbo(a, &j);
    // Receiving counts as enabled only above 1500: 1500 gives 0, 1501 gives 1.
    lanvora_fuzz::check(st == 9 || (st == 0 && j.rxMaxSize == j.txMaxSize && j.rxEnabled == (j.rxMaxSize > 1500)),
                        "a frame size fills both sizes");
    CNA_TOE_CFG t;
    st = mk::answer_checksum(a, &t);
    lanvora_fuzz::check(st == 9 ? t.IPv4Offload == 0 : (t.IPv4Offload == 1 || (t.IPv4Offload >= 3 && t.IPv4Offload <= 5)),
                        "a checksum answer gives a direction code");
    CNA_UINT32 u = 0;
    st = mk::answer_lso(a, &u);
    lanvora_fuzz::check(u == 0 || (st == 0 && u == 2), "large send offload is bit 2 or nothing");
    st = mk::answer_priority(a, &u);
    // u still holds the large send result, 0 or 2, so after a 0 a refusal has to write the 2
    // itself.
    lanvora_fuzz::check(st == 9 ? u == 2 : (u == 1 || u == 5), "priority tagging is 1 or 5");
    CNA_MACADDR m;
    st = mk::answer_mac(a, &m);
    lanvora_fuzz::check(st == 0 || st == 9, "a MAC answer converts or is refused");
    st = mk::answer_number(a, &u);
    // u arrives as 1, 2 or 5, so a refusal that forgot to clear it would show.
    lanvora_fuzz::check(st == 0 || (st == 9 && u == 0), "a number converts or is refused with 0");
    return 0;
}
