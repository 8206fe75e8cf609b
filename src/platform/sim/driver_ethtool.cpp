// The simulated NIC driver's ethtool requests, answered from and written to
// the interface's state files.
#include "ethtool_hooks.h"
#include "sim.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <linux/ethtool.h>
#include <sys/stat.h>

namespace plat::sim {

namespace {

// Answers ethtool requests for the simulated NIC in the caller's own buffer. sim_ethtool reads the
// command word at the start of that buffer, turns it into a short name, and gives an injected
// fault the chance to end the request before the interface's state is looked at. One-word values
// are then served from a table and the remaining commands from a switch, whose helpers fill or
// read the matching kernel struct. Setters handled here check their input first, then save a
// changed copy of the state, then log the request, so a refused setting leaves the state as it
// was.
struct CmdName {
    uint32_t cmd;
    const char* name;
};
constexpr CmdName kCmdNames[] = {
    {ETHTOOL_GSET, "GSET"},
    {ETHTOOL_SSET, "SSET"},
    {ETHTOOL_GDRVINFO, "GDRVINFO"},
    {ETHTOOL_GREGS, "GREGS"},
    {ETHTOOL_GWOL, "GWOL"},
    {ETHTOOL_SWOL, "SWOL"},
    {ETHTOOL_GLINK, "GLINK"},
    {ETHTOOL_GRINGPARAM, "GRINGPARAM"},
    {ETHTOOL_SRINGPARAM, "SRINGPARAM"},
    {ETHTOOL_GPAUSEPARAM, "GPAUSEPARAM"},
    {ETHTOOL_SPAUSEPARAM, "SPAUSEPARAM"},
    {ETHTOOL_GRXCSUM, "GRXCSUM"},
    {ETHTOOL_SRXCSUM, "SRXCSUM"},
    {ETHTOOL_GTXCSUM, "GTXCSUM"},
    {ETHTOOL_STXCSUM, "STXCSUM"},
    {ETHTOOL_GSG, "GSG"},
    {ETHTOOL_SSG, "SSG"},
    {ETHTOOL_TEST, "TEST"},
    {ETHTOOL_GSTRINGS, "GSTRINGS"},
    {ETHTOOL_PHYS_ID, "PHYS_ID"},
    {ETHTOOL_GSTATS, "GSTATS"},
    {ETHTOOL_GTSO, "GTSO"},
    {ETHTOOL_STSO, "STSO"},
    {ETHTOOL_GUFO, "GUFO"},
    {ETHTOOL_SUFO, "SUFO"},
    {ETHTOOL_GGSO, "GGSO"},
    {ETHTOOL_SGSO, "SGSO"},
    {ETHTOOL_GFLAGS, "GFLAGS"},
    {ETHTOOL_SFLAGS, "SFLAGS"},
    {ETHTOOL_SET_DUMP, "SET_DUMP"},
    {ETHTOOL_GET_DUMP_FLAG, "GET_DUMP_FLAG"},
    {ETHTOOL_GET_DUMP_DATA, "GET_DUMP_DATA"},
};

// The result is the key by which fault rules and the "unsupported" list pick out a request, so
// renaming a table entry changes what they match. A command outside the table goes by its decimal
// number: ETHTOOL_GEEPROM, 0x0b, becomes "11".
std::string cmd_name(uint32_t cmd) {
    for (const auto& c : kCmdNames)
        if (c.cmd == cmd) return c.name;
    return std::to_string(cmd);
}

// The value requests: one state key each, get and set.
struct ValueReq {
    uint32_t get, set;
    const char* key;
};
// sim_ethtool walks this table before its switch, so one row is enough to serve both directions,
// and a command listed here does not reach a case of the same name there.
constexpr ValueReq kValueReqs[] = {
    {ETHTOOL_GRXCSUM, ETHTOOL_SRXCSUM, "rx_csum"}, {ETHTOOL_GTXCSUM, ETHTOOL_STXCSUM, "tx_csum"},
    {ETHTOOL_GSG, ETHTOOL_SSG, "sg"},              {ETHTOOL_GTSO, ETHTOOL_STSO, "tso"},
    {ETHTOOL_GUFO, ETHTOOL_SUFO, "ufo"},           {ETHTOOL_GGSO, ETHTOOL_SGSO, "gso"},
    {ETHTOOL_GFLAGS, ETHTOOL_SFLAGS, "flags"},
};

// Clears the whole field first, so no old bytes of the caller's buffer remain after the text. At
// most cap - 1 bytes are copied, which keeps the terminator: a 40-character text in a 32-byte
// field keeps its first 31. cap must be at least 1, since cap - 1 would wrap at 0.
void copy_text(char* dst, size_t cap, const std::string& s) {
    std::memset(dst, 0, cap);
    std::memcpy(dst, s.data(), std::min(cap - 1, s.size()));
}

// Text that does not parse as a number gives def. A larger number than 32 bits can hold keeps its
// low 32 bits.
uint32_t u32(const KvList& kv, const char* key, uint32_t def = 0) {
    uint64_t v = 0;
    return parse_u64(kv_get(kv, key), v) ? static_cast<uint32_t>(v) : def;
}
// A missing key and a malformed value both end in def, so a caller cannot tell them apart.
uint32_t u32(const KvView& kv, std::string_view key, uint32_t def = 0) {
    std::string_view text;
    uint64_t v = 0;
    return kv.find(key, text) && parse_u64(text, v) ? static_cast<uint32_t>(v) : def;
}

// Matches whole entries of a comma-separated list, without trimming spaces. For "GSG,GTSO" and the
// name "GTSO", the first pass compares "GSG" (0 to 3), and the second starts at 4, finds no comma,
// and takes the end, 8, instead. "TSO" is not found there, although the text contains it.
bool listed(std::string_view list, std::string_view name) {
    size_t start = 0;
    while (start <= list.size()) {
        size_t comma = list.find(',', start);
        if (comma == std::string_view::npos) comma = list.size();
        if (list.compare(start, comma - start, name) == 0 && comma - start == name.size()) return true;
        start = comma + 1;
    }
    return false;
}

int get_cmd(const KvView& kv, ethtool_cmd* c) {
    uint32_t speed = u32(kv, "speed", 0xFFFF);
    // The command word is part of the struct being cleared, so it is set aside and put back for
    // the caller.
    uint32_t cmd = c->cmd;
    std::memset(c, 0, sizeof *c);
    c->cmd = cmd;
    c->supported = SUPPORTED_10000baseT_Full | SUPPORTED_FIBRE;
    c->advertising = ADVERTISED_10000baseT_Full | ADVERTISED_FIBRE;
    // The struct keeps the speed in two 16-bit halves, which this helper fills. A speed of 100000
    // (0x186A0) is stored as 0x86A0 with a high half of 1; assigning the low field alone would
    // lose that 1.
    ethtool_cmd_speed_set(c, speed);
    c->duplex = static_cast<uint8_t>(u32(kv, "duplex", DUPLEX_FULL));
    c->port = static_cast<uint8_t>(u32(kv, "port", PORT_FIBRE));
    c->phy_address = static_cast<uint8_t>(u32(kv, "phy_address"));
    c->autoneg = static_cast<uint8_t>(u32(kv, "autoneg"));
    c->transceiver = XCVR_EXTERNAL;
    return 0;
}

// Besides naming the driver, this reply tells the caller how many statistics and self-tests to
// make room for before it asks for them.
int get_drvinfo(const DevCtx& dev, const KvView& kv, ethtool_drvinfo* d) {
    uint32_t cmd = d->cmd;
    std::memset(d, 0, sizeof *d);
    d->cmd = cmd;
    copy_text(d->driver, sizeof d->driver, kv_get(kv, "driver"));
    copy_text(d->version, sizeof d->version, kv_get(kv, "version"));
    copy_text(d->fw_version, sizeof d->fw_version, kv_get(kv, "fw_version"));
    copy_text(d->bus_info, sizeof d->bus_info, kv_get(kv, "bus_info"));
    // `n_stats` in the driver state, when set, is what the driver claims
    // whatever its statistics hold (a driver that miscounts).
    uint64_t claimed = 0;
    // A claimed count may differ from the number of entries in the stats file. get_strings and
    // get_stats therefore limit themselves by the real list: with 40 claimed and 30 present, a
    // caller with room for 40 gets 30 back.
    d->n_stats = parse_u64(kv_get(kv, "n_stats"), claimed) ? static_cast<uint32_t>(claimed)
                                                            : static_cast<uint32_t>(if_count(dev, IfList::stats));
    d->testinfo_len = static_cast<uint32_t>(if_count(dev, IfList::selftests));
    d->regdump_len = u32(kv, "regdump_len");
    d->eedump_len = u32(kv, "eedump_len");
    return 0;
}

// The caller sized its buffer for `len` entries; never write past that.
int get_strings(const DevCtx& dev, ethtool_gstrings* g) {
    const char* file = nullptr;
    if (g->string_set == ETH_SS_TEST) file = "/selftests";
    else if (g->string_set == ETH_SS_STATS) file = "/stats";
    else return -EOPNOTSUPP;
    auto kept = kv_view(dev.if_dir + file);
    const KvView& names = *kept;
    // len is the caller's room on the way in and the number of names written on the way out. With
    // room for 10 and 7 names in the file, 7 slots are filled, the last 3 stay zero and len
    // becomes 7.
    uint32_t n = std::min<uint32_t>(g->len, static_cast<uint32_t>(names.size()));
    // Clears by the caller's len, not by n, so shorter names are padded and unused slots are
    // blank. The product is computed in size_t because len * 32 can exceed 32 bits.
    std::memset(g->data, 0, static_cast<size_t>(g->len) * ETH_GSTRING_LEN);
    // A name of exactly 32 characters fills its slot without a terminator,
    // as the kernel hands it out.
    for (uint32_t i = 0; i < n; ++i)
        std::memcpy(reinterpret_cast<char*>(g->data) + i * ETH_GSTRING_LEN, names.name(i).data(),
                    std::min<size_t>(ETH_GSTRING_LEN, names.name(i).size()));
    g->len = n;
    return 0;
}

// Values come in file order, the same order in which get_strings lists the names of this file, so
// index i means the same statistic in both replies.
int get_stats(const DevCtx& dev, ethtool_stats* s) {
    auto kept = kv_view(dev.if_dir + "/stats");
    const KvView& stats = *kept;
    uint32_t n = std::min<uint32_t>(s->n_stats, static_cast<uint32_t>(stats.size()));
    for (uint32_t i = 0; i < n; ++i) {
        // Declared inside the loop so that one entry's value cannot carry over into the next.
        uint64_t v = 0;
        parse_u64(stats.value(i), v);
        s->data[i] = v;
    }
    s->n_stats = n;
    return 0;
}

// `running_s`: seconds the tests take (a fault line's), else the driver's
// usual two.
int self_test(const DevCtx& dev, ethtool_test* t, uint64_t running_s) {
    auto kept = kv_view(dev.if_dir + "/selftests");
    const KvView& tests = *kept;
    uint32_t n = std::min<uint32_t>(t->len, static_cast<uint32_t>(tests.size()));
    bool failed = false;
    for (uint32_t i = 0; i < n; ++i) {
        // Results are read as signed numbers, and base 0 also accepts hex such as "0x10". A result
        // of -1 is handed out as a 64-bit word of all ones and counts as a failure, like any other
        // nonzero value. The view is copied into a string because strtoll needs a terminator.
        long long v = std::strtoll(std::string(tests.value(i)).c_str(), nullptr, 0);
        t->data[i] = static_cast<uint64_t>(v);
        failed = failed || v != 0;
    }
    // Stored and logged before the failure bit is added below, so both show the flags the caller
    // asked for and not the outcome.
    if_set(dev, "last_test_flags", std::to_string(t->flags));
    log_request(dev, "TEST flags=" + std::to_string(t->flags));
    t->len = n;
    if (failed) t->flags |= ETH_TEST_FL_FAILED;
    // The driver runs its tests before it answers.
    if (running_s == 0) {
        clock_advance_ms(dev.root, 2000);
        return 0;
    }
    // running_s comes from a "running=" rule, which is limited to 1000000000 seconds, so the
    // product stays far within 64 bits.
    clock_wait_until(dev.root, clock_now_ms(dev.root) + running_s * 1000);
    return 0;
}

int set_ring(const DevCtx& dev, KvList& kv, const ethtool_ringparam* r) {
    // The fallback limits must equal those ETHTOOL_GRINGPARAM reports, or a caller could be
    // refused a size it was told is allowed. Without keys in the state, rx_pending takes 1 to 8192
    // and tx_pending 1 to 1024, while rx_jumbo_pending may also be 0.
    if (r->rx_pending == 0 || r->rx_pending > u32(kv, "rx_max_pending", 8192) ||
        r->tx_pending == 0 || r->tx_pending > u32(kv, "tx_max_pending", 1024) ||
        r->rx_jumbo_pending > u32(kv, "rx_jumbo_max_pending", 1024))
        return -EINVAL;
    kv_set(kv, "rx_pending", std::to_string(r->rx_pending));
    kv_set(kv, "rx_jumbo_pending", std::to_string(r->rx_jumbo_pending));
    kv_set(kv, "rx_mini_pending", std::to_string(r->rx_mini_pending));
    kv_set(kv, "tx_pending", std::to_string(r->tx_pending));
    if_state_save(dev, kv);
    log_request(dev, "SRINGPARAM rx_pending=" + std::to_string(r->rx_pending) + " rx_jumbo_pending=" +
                         std::to_string(r->rx_jumbo_pending) + " tx_pending=" + std::to_string(r->tx_pending));
    return 0;
}

}  // namespace

int sim_ethtool(const DevCtx& dev, void* cmdp) {
    if (!cmdp) return -EFAULT;
    const std::string& root = dev.root;
    uint32_t cmd;
    // The struct type behind cmdp is not known until its first word, the command, has been read.
    std::memcpy(&cmd, cmdp, sizeof cmd);
    std::string name = cmd_name(cmd);
    uint64_t fault_value = 0;
    const int fault = fault_for(dev, "ethtool", name, fault_value);
    // Negative effects are errno values and end the request here. Positive ones go on: a signal is
    // raised at once, and kKeepRunning is used further down by the self-test.
    if (fault < 0) return fault;
    raise_signal_of(fault, fault_value);

    // Read requests look at the shared parse; a change works on a copy.
    auto kept = if_view(dev);
    // kv refers into the object kept holds, so kept has to stay in scope for as long as kv is
    // used.
    const KvView& kv = *kept;
    std::string_view unsupported;
    kv.find("unsupported", unsupported);
    // An interface without driver state supports no ethtool request at all. Otherwise
    // "unsupported" may be "all" or a list of request names.
    if (kv.empty() || unsupported == "all" || listed(unsupported, name)) return -EOPNOTSUPP;

    for (const auto& v : kValueReqs) {
        auto* ev = static_cast<ethtool_value*>(cmdp);
        if (cmd == v.get) {
            ev->data = u32(kv, v.key);
            return 0;
        }
        if (cmd == v.set) {
            // Offload switches take 0 or 1; the flags word is the driver's to map.
            if (cmd != ETHTOOL_SFLAGS && ev->data > 1) return -EINVAL;
            KvList changed = kv.list();
            kv_set(changed, v.key, std::to_string(ev->data));
            if_state_save(dev, changed);
            log_request(dev, name + " data=" + std::to_string(ev->data));
            return 0;
        }
    }

    switch (cmd) {
    case ETHTOOL_GSET:
        return get_cmd(kv, static_cast<ethtool_cmd*>(cmdp));
    case ETHTOOL_GDRVINFO:
        return get_drvinfo(dev, kv, static_cast<ethtool_drvinfo*>(cmdp));
    case ETHTOOL_GREGS:
        return sim_ethtool_gregs(dev, cmdp);
    case ETHTOOL_SET_DUMP:
    case ETHTOOL_GET_DUMP_FLAG:
    case ETHTOOL_GET_DUMP_DATA:
        return sim_ethtool_dump(dev, cmdp);
    case ETHTOOL_GWOL: {
        auto* w = static_cast<ethtool_wolinfo*>(cmdp);
        w->supported = u32(kv, "wol_supported");
        w->wolopts = u32(kv, "wolopts");
        return 0;
    }
    case ETHTOOL_SWOL: {
        auto* w = static_cast<ethtool_wolinfo*>(cmdp);
        // Any bit outside the supported mask refuses the whole request. With 0x20 supported, 0x21
        // leaves 0x01 and fails, while 0 passes and turns wake-up off.
        if (w->wolopts & ~u32(kv, "wol_supported")) return -EINVAL;
        KvList changed = kv.list();
        kv_set(changed, "wolopts", std::to_string(w->wolopts));
        if_state_save(dev, changed);
        log_request(dev, "SWOL wolopts=" + std::to_string(w->wolopts));
        return 0;
    }
    case ETHTOOL_GLINK:
        static_cast<ethtool_value*>(cmdp)->data = u32(kv, "link");
        return 0;
    case ETHTOOL_GRINGPARAM: {
        auto* r = static_cast<ethtool_ringparam*>(cmdp);
        r->rx_max_pending = u32(kv, "rx_max_pending", 8192);
        r->rx_mini_max_pending = 0;
        r->rx_jumbo_max_pending = u32(kv, "rx_jumbo_max_pending", 1024);
        r->tx_max_pending = u32(kv, "tx_max_pending", 1024);
        r->rx_pending = u32(kv, "rx_pending");
        r->rx_mini_pending = u32(kv, "rx_mini_pending");
        r->rx_jumbo_pending = u32(kv, "rx_jumbo_pending");
        r->tx_pending = u32(kv, "tx_pending");
        return 0;
    }
    case ETHTOOL_SRINGPARAM: {
        KvList changed = kv.list();
        return set_ring(dev, changed, static_cast<ethtool_ringparam*>(cmdp));
    }
    case ETHTOOL_GPAUSEPARAM: {
        auto* p = static_cast<ethtool_pauseparam*>(cmdp);
        p->autoneg = u32(kv, "autoneg_pause");
        p->rx_pause = u32(kv, "rx_pause");
        p->tx_pause = u32(kv, "tx_pause");
        return 0;
    }
    case ETHTOOL_SPAUSEPARAM: {
        auto* p = static_cast<ethtool_pauseparam*>(cmdp);
        if (p->rx_pause > 1 || p->tx_pause > 1 || p->autoneg > 1) return -EINVAL;
        KvList changed = kv.list();
        kv_set(changed, "autoneg_pause", std::to_string(p->autoneg));
        kv_set(changed, "rx_pause", std::to_string(p->rx_pause));
        kv_set(changed, "tx_pause", std::to_string(p->tx_pause));
        if_state_save(dev, changed);
        log_request(dev, "SPAUSEPARAM rx_pause=" + std::to_string(p->rx_pause) +
                             " tx_pause=" + std::to_string(p->tx_pause));
        return 0;
    }
    case ETHTOOL_TEST:
        // fault_value is only a duration for kKeepRunning. For a signal rule it holds the signal
        // number, which would otherwise be taken as seconds.
        return self_test(dev, static_cast<ethtool_test*>(cmdp), fault == kKeepRunning ? fault_value : 0);
    case ETHTOOL_GSTRINGS:
        return get_strings(dev, static_cast<ethtool_gstrings*>(cmdp));
    case ETHTOOL_GSTATS:
        return get_stats(dev, static_cast<ethtool_stats*>(cmdp));
    case ETHTOOL_PHYS_ID: {
        uint32_t secs = static_cast<ethtool_value*>(cmdp)->data;
        KvList changed = kv.list();
        kv_set(changed, "identify_seconds", std::to_string(secs));
        if_state_save(dev, changed);
        log_request(dev, "PHYS_ID data=" + std::to_string(secs));
        // The request returns once the LED has blinked.
        clock_advance_ms(root, static_cast<uint64_t>(secs ? secs : 2) * 1000);
        return 0;
    }
    default:
        // Also reached by commands that have a name but no case, such as ETHTOOL_SSET; the name
        // still lets a fault rule answer them.
        return -EOPNOTSUPP;
    }
}

}  // namespace plat::sim
