// The VLAN/teaming state file: both reader passes, both viewers and the
// release of what was read. The input is the file itself, written to the
// host's work folder.
#include "fuzz_support.h"

#include "framework/tracen.h"
#include "teaming/vtcfg.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    lanvora_fuzz::Input input;
    const std::string path = lanvora_fuzz::work_file("vtstate.cfg", data, size);
    // The viewers' lines go where no trace file is open: nowhere.
    tracen_set_redirect_info_to_trace(1);
    vtcfg_init_vtinfo_storage();
    vtcfg_collect_info(path.c_str(), 1);
    const VTCFG_STATE* s = vtcfg_get_pstate();
    lanvora_fuzz::check(s->teams_read <= s->teams_allocated && s->ports_read <= s->ports_allocated,
                        "no record is read past its array");
    // A count line may hold a negative number (the read refuses it): no array then.
    const auto at_least_0 = [](int32_t n) { return n > 0 ? n : 0; };
    lanvora_fuzz::check(s->teams_allocated <= at_least_0(s->team_count) &&
                            s->ports_allocated <= at_least_0(s->port_count) &&
                            s->ifces_allocated <= at_least_0(s->ifce_count),
                        "no array is larger than its count line");
    lanvora_fuzz::check(static_cast<size_t>(s->teams_allocated + s->ports_allocated + s->ifces_allocated) <= size / 10 + 1,
                        "no array is larger than the file's record lines");
    vtcfg_show_cfg_content_modified();
    vtcfg_free_vtinfo_storage();
    lanvora_fuzz::check(s->teams == nullptr && s->ports == nullptr && s->ifces == nullptr && s->interface_ids == nullptr,
                        "the release clears every array");
    tracen_set_redirect_info_to_trace(0);
    return 0;
}
