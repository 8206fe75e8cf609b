// The per-port property calls over a simulated host with an mk port (Kestra
// eth1), a wq port (converged adapter) and a demo port: who answers (port
// cache, back end, demo store) by access mode, cache mode and
// forceNonCache; the handle checks and their log lines; the setters'
// special rules and what a set leaves in the cache.
#include "cna/cna_cache.h"
#include "cna/cna_demo.h"
#include "cna/cna_handles.h"
#include "cna/cna_log.h"
#include "cna/cna_mk.h"
#include "cna/cna_port_api.h"
#include "cna/cna_status.h"
#include "portcalls_support.h"

#include <cstring>
#include <fstream>
#include <sstream>

namespace {

using namespace wqtest;

using PortCalls = porttest::PortHost;
using porttest::Mode;
using porttest::kUnknownHandle;

// Reads that deliver a 32-bit value (booleans widened) with forceNonCache.
using Read = CNA_STATUS (*)(CNA_HANDLE, CNA_UINT32*, CNA_BOOLEAN);
template <CNA_STATUS (*F)(CNA_HANDLE, CNA_BOOLEAN*, CNA_BOOLEAN)>
CNA_STATUS widened(CNA_HANDLE h, CNA_UINT32* v, CNA_BOOLEAN f) {
    CNA_BOOLEAN b = static_cast<CNA_BOOLEAN>(*v);
    CNA_STATUS st = F(h, &b, f);
    *v = b;
    return st;
}

// Where the value a read leaves comes from.
enum class From {
    Cache,    // the cached field
    BackEnd,  // what the back end (or demo store) answers when asked directly
    Preset,   // nothing wrote it
};

TEST_F(PortCalls, WhoAnswersByModeCacheAndForce) {
    // The back ends asked directly, for the rows that expect their answer.
    auto direct = [&](const char* call, Mode m, CNA_UINT32* v) -> CNA_STATUS {
        cna_port_data pd = identity(port(m));
        std::string c = call;
        CNA_BOOLEAN b = 0;
        CNA_STATUS st = 29;
        if (c == "rings" && m == Mode::Mk) return mkGetRSSRingCount(&pd, v);
        if (c == "chimney" && m == Mode::Mk) return mkGetChimneyMode(&pd, v);
        if (c == "rss" && m == Mode::Mk) st = mkGetRSSModeEnabled(&pd, &b);
        if (c == "rss" && m == Mode::Wq) st = wqGetRSSModeEnabledV2(port(m), &b);
        if (c == "rss" && m == Mode::Demo) st = demoGetRSSModeEnabledV2(port(m), &b);
        if (c == "vlan" && m == Mode::Demo) return demoGetPortVLANIDV2(port(m), v);
        if (c == "vlan" && m == Mode::Wq) return wqGetPortVLANID(port(m), v);
        if (c == "pxe" && m == Mode::Mk) st = mkGetPXEEnabled(&pd, &b);
        *v = b;
        return st;
    };
    struct Row {
        const char* call;
        Read read;
        Mode mode;
        bool cached;
        bool force;
        CNA_STATUS status;  // for From::BackEnd the direct answer's status
        From from;
    } rows[] = {
        // cache A, demo ports answered after the cache read
        {"rings", cnaGetRSSRingCount, Mode::Mk, false, false, 0, From::BackEnd},
        {"rings", cnaGetRSSRingCount, Mode::Mk, true, false, 0, From::Cache},
        {"rings", cnaGetRSSRingCount, Mode::Mk, true, true, 0, From::BackEnd},
        {"rings", cnaGetRSSRingCount, Mode::Wq, true, false, 0, From::Cache},
        {"rings", cnaGetRSSRingCount, Mode::Wq, true, true, 29, From::Preset},
        {"rings", cnaGetRSSRingCount, Mode::Wq, false, false, 29, From::Preset},
        {"rings", cnaGetRSSRingCount, Mode::Demo, true, false, 0, From::Cache},
        {"rings", cnaGetRSSRingCount, Mode::Demo, false, false, 29, From::Preset},
        // cache A, demo ports answered by the store before the cache
        {"rss", widened<cnaGetRSSModeEnabledV2>, Mode::Demo, true, false, 0, From::BackEnd},
        {"rss", widened<cnaGetRSSModeEnabledV2>, Mode::Wq, true, false, 0, From::Cache},
        {"rss", widened<cnaGetRSSModeEnabledV2>, Mode::Wq, true, true, 29, From::Preset},
        {"rss", widened<cnaGetRSSModeEnabledV2>, Mode::Mk, false, false, 29, From::BackEnd},
        // cache B: the cached value goes out and the back end decides
        {"chimney", cnaGetChimneyMode, Mode::Mk, true, false, 3, From::BackEnd},  // the driver has no such keyword
        {"chimney", cnaGetChimneyMode, Mode::Wq, true, false, 29, From::Cache},
        {"chimney", cnaGetChimneyMode, Mode::Wq, true, true, 29, From::Preset},
        {"chimney", cnaGetChimneyMode, Mode::Demo, true, false, 29, From::Preset},
        {"vlan", cnaGetPortVLANIDV2, Mode::Demo, true, false, 0, From::BackEnd},
        {"vlan", cnaGetPortVLANIDV2, Mode::Wq, true, false, 29, From::Cache},
        {"pxe", widened<cnaGetPXEEnabled>, Mode::Demo, true, false, 29, From::Cache},
        {"pxe", widened<cnaGetPXEEnabled>, Mode::Demo, false, false, 29, From::Preset},
        {"pxe", widened<cnaGetPXEEnabled>, Mode::Mk, true, false, 0, From::BackEnd},
    };
    constexpr CNA_UINT32 kPreset = 0x3C;  // a boolean read keeps its low byte
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.call) + " mode " + std::to_string(static_cast<int>(r.mode)) +
                     (r.cached ? " cached" : "") + (r.force ? " forced" : ""));
        drop_cache();
        if (r.cached) cache(port(r.mode));
        CNA_UINT32 v = kPreset;
        CNA_STATUS st = r.read(port(r.mode), &v, r.force ? CNA_TRUE : CNA_FALSE);
        CNA_UINT32 want = kPreset;
        CNA_STATUS want_st = r.status;
        if (r.from == From::Cache) want = std::string(r.call) == "rss" || std::string(r.call) == "pxe" ? 0x5A : kCached;
        if (r.from == From::BackEnd) {
            cnaSetCacheDataMode(CNA_FALSE);
            want_st = direct(r.call, r.mode, &want);
            ASSERT_EQ(want_st, r.status) << "the back end's own answer";
        }
        EXPECT_EQ(st, want_st);
        EXPECT_EQ(v, want);
    }
}

TEST_F(PortCalls, HandleChecksAndTheirLogLines) {
    CNA_UINT32 setting = 0;
    const std::string start = log_text();
    EXPECT_EQ(cnaGetFlowControl(kUnknownHandle, &setting, nullptr), CNA_STATUS_INVALID_HANDLE);
    EXPECT_EQ(cnaSetFlowControl(kUnknownHandle, 5), CNA_STATUS_INVALID_HANDLE);
    EXPECT_EQ(log_text(), start) << "a P-checked call logs nothing";
    CNA_LINK_PROPERTIES link{};
    EXPECT_EQ(cnaGetLinkProperties(kUnknownHandle, &link), CNA_STATUS_INVALID_HANDLE);
    EXPECT_NE(log_text().find("cnaGetLinkProperties() invalid port handle - error 10:"), std::string::npos);
    // The _V2 setters log under the plain form's name.
    EXPECT_EQ(cnaSetRSSRingCount_V2(kUnknownHandle, 2, 0), CNA_STATUS_INVALID_HANDLE);
    EXPECT_NE(log_text().find("cnaSetRSSRingCount() invalid port handle"), std::string::npos);

    // A port neither back end claimed: V calls log 29, P calls answer 29 quietly.
    CNA_HANDLE none = make_port("eth2", CNA_ACCESS_MODE_NONE, mac_of("eth2"));
    const size_t before = log_text().size();
    EXPECT_EQ(cnaGetFlowControl(none, &setting, nullptr), CNA_STATUS_NOT_SUPPORTED);
    EXPECT_EQ(log_text().size(), before);
    CNA_UINT32 rings = 0;
    EXPECT_EQ(cnaGetRSSRingCount(none, &rings, 0), CNA_STATUS_NOT_SUPPORTED);
    EXPECT_NE(log_text().find("cnaGetRSSRingCount() invalid port handle - error 29:"), std::string::npos);
}

TEST_F(PortCalls, ArgumentRulesComeBeforeTheHandle) {
    // A multicast address is refused whoever the handle names.
    CNA_MACADDR multicast{{0x01, 0x00, 0x5E, 0x00, 0x00, 0x01}, {}};
    EXPECT_EQ(cnaSetConfigLocalAdminAddress(kUnknownHandle, multicast), 48u);
    EXPECT_EQ(cnaSetConfigLocalAdminAddress_V2(mk_, multicast, 1), 48u);
    char alias31[32], alias32[33];
    std::memset(alias31, 'a', 31);
    alias31[31] = 0;
    std::memset(alias32, 'a', 32);
    alias32[32] = 0;
    EXPECT_EQ(cnaSetPortAlias(kUnknownHandle, alias32), CNA_STATUS_OUT_OF_RANGE);
    EXPECT_EQ(cnaSetPortAlias(kUnknownHandle, alias31), CNA_STATUS_INVALID_HANDLE);
    EXPECT_EQ(cnaSetPortAlias(mk_, nullptr), CNA_STATUS_INVALID_PARAM);
    // NULL out-arguments; the support call answers 1 even unloaded.
    EXPECT_EQ(cnaGetRSSRingCount(mk_, nullptr, 0), CNA_STATUS_INVALID_PARAM);
    EXPECT_EQ(cnaGetLargeSendOffloadCaps(wq_, nullptr), CNA_STATUS_INVALID_PARAM);
    EXPECT_EQ(cnaGetFlowControl(mk_, nullptr, nullptr), CNA_STATUS_INVALID_PARAM);
    cnaFreeLibrary();
    EXPECT_EQ(cnaGetCNAParamSupportInfo(mk_, nullptr), CNA_STATUS_INVALID_PARAM);
    CNA_UINT32 v = 0;
    EXPECT_EQ(cnaGetRSSRingCount(mk_, &v, 0), CNA_STATUS_LIBRARY_NOT_LOADED);
    EXPECT_EQ(cnaSetConfigLocalAdminAddress(kUnknownHandle, multicast), CNA_STATUS_LIBRARY_NOT_LOADED);
}

TEST_F(PortCalls, FixedAnswersAndPresets) {
    // Capability records of wq and demo ports: cleared, status 0.
    CNA_PROPERTY_CAPS caps;
    std::memset(&caps, 0xAB, sizeof caps);
    EXPECT_EQ(cnaGetLargeSendOffloadCaps(wq_, &caps), 0u);
    EXPECT_EQ(caps.type, 0u);
    EXPECT_EQ(caps.options[31], 0u);
    std::memset(&caps, 0xAB, sizeof caps);
    EXPECT_EQ(cnaGetRSSRingCountCaps(demo_, &caps), 0u);
    EXPECT_EQ(caps.max, 0u);
    // The mk port's bandwidth is fixed; the wq link record starts "not reported".
    CNA_UINT32 mbits = 0;
    EXPECT_EQ(cnaGetPortBandwidth(mk_, &mbits), 0u);
    EXPECT_EQ(mbits, 10000u);
    CNA_UINT32 offload = 5;
    for (CNA_HANDLE h : {mk_, wq_, demo_}) EXPECT_EQ(cnaGetMaxOffloadConnections(h, &offload, 1), 29u);
    // LSO is cleared before the handle is looked at.
    CNA_UINT32 lso = 9;
    EXPECT_EQ(cnaGetLargeSendOffloadEnabledV2(kUnknownHandle, &lso, 0), CNA_STATUS_INVALID_HANDLE);
    EXPECT_EQ(lso, 0u);
    CNA_WAKEONLAN_CFG wol;
    std::memset(&wol, 0x11, sizeof wol);
    EXPECT_EQ(cnaGetWOLConfigV2(kUnknownHandle, &wol, 0), CNA_STATUS_INVALID_HANDLE);
    EXPECT_EQ(wol.WakeUpEvents, 0u);
}

TEST_F(PortCalls, ASetRenewsWhatTheCacheAnswers) {
    CacheCNAPort* c = cache(mk_);
    CNA_UINT32 rings = 0;
    ASSERT_EQ(cnaGetRSSRingCount(mk_, &rings, 0), 0u);
    ASSERT_EQ(rings, kCached);
    ASSERT_EQ(cnaSetRSSRingCount(mk_, 4), 0u);
    EXPECT_EQ(cnaGetRSSRingCount(mk_, &rings, 0), 0u);
    EXPECT_EQ(rings, 4u);
    EXPECT_EQ(cnaGetRSSRingCount(mk_, &rings, 1), 0u);
    EXPECT_EQ(rings, 4u) << "the driver holds it too";
    // A failed set leaves the cache alone.
    EXPECT_NE(cnaSetRSSRingCount(mk_, 3), 0u);
    EXPECT_EQ(c->CnaPortProperties.RSSRingCount, 4u);
    // Jumbo frames: the port derives the sizes, and the cache keeps those.
    CNA_JUMBOFRAMES_CFG asked{}, cached{}, port{};
    asked.rxEnabled = 1;
    ASSERT_EQ(cnaSetJumboFramesConfig(mk_, asked), 0u);
    ASSERT_EQ(cnaGetJumboFramesConfigV2(mk_, &cached, 0), 0u);
    ASSERT_EQ(cnaGetJumboFramesConfigV2(mk_, &port, 1), 0u);
    EXPECT_EQ(port.rxMaxSize, 9600u);
    EXPECT_EQ(cached.rxMaxSize, port.rxMaxSize);
    EXPECT_EQ(std::memcmp(&cached, &port, sizeof port), 0);

    // Demo port: the store's set, then the cached read.
    cache(demo_);
    CNA_UINT32 vlan = 0;
    ASSERT_EQ(cnaSetPortVLANID(demo_, 12), 0u);
    EXPECT_EQ(cnaGetRSSRingCount(demo_, &rings, 0), 0u);
    EXPECT_EQ(cnaGetPortVLANIDV2(demo_, &vlan, 0), 0u);
    EXPECT_EQ(vlan, 12u);
    CacheCNAPort* d = FindCacheCNAPortByCNAPortHandle(demo_);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->CnaPortProperties.PhysicalPortVLANID, 12u);
}

TEST_F(PortCalls, ChecksumSetterChecksCapsAndFillsZeroFields) {
    auto cfg = [](CNA_UINT32 ipv4, CNA_UINT32 tcp, CNA_UINT32 udp) {
        CNA_TOE_CFG c{};
        c.CheckSumOffload = 1;
        c.IPv4Offload = ipv4;
        c.IPv4TCPOffload = tcp;
        c.IPv4UDPOffload = udp;
        return c;
    };
    // The wq port lists no codes; the mk port only IPv4Offload codes.
    EXPECT_EQ(cnaSetChecksumOffloadConfig_V2(wq_, cfg(5, 3, 0), 0), CNA_STATUS_OUT_OF_RANGE);
    EXPECT_EQ(cnaSetChecksumOffloadConfig_V2(mk_, cfg(5, 0, 3), 0), CNA_STATUS_OUT_OF_RANGE);
    const std::string requests0 = testsupport::sim_read("sim/if/eth1/requests");
    EXPECT_EQ(requests0.find("SRXCSUM"), std::string::npos);
    EXPECT_EQ(cnaSetChecksumOffloadConfig_V2(mk_, cfg(3, 0, 0), 0), 0u);
    EXPECT_NE(testsupport::sim_read("sim/if/eth1/requests").find("SRXCSUM"), std::string::npos);

    // IPv4Offload 0 keeps the current value: when that cannot be read the
    // failure is the answer and nothing is sent.
    const std::string requests1 = testsupport::sim_read("sim/if/eth1/requests");
    testsupport::sim_set_faults("eth1 ethtool GRXCSUM errno=EIO\n");
    EXPECT_NE(cnaSetChecksumOffloadConfig(mk_, cfg(0, 0, 0)), 0u);
    EXPECT_EQ(testsupport::sim_read("sim/if/eth1/requests"), requests1);
    testsupport::sim_set_faults("");
    // Readable: the current RX-only value is sent again.
    EXPECT_EQ(cnaSetChecksumOffloadConfig(mk_, cfg(0, 0, 0)), 0u);
    CNA_TOE_CFG now{};
    EXPECT_EQ(cnaGetChecksumOffloadConfigV2(mk_, &now, nullptr, 1), 0u);
    EXPECT_EQ(now.IPv4Offload, CNA_OFFLOAD_RX);
}

}  // namespace
