// A simulated host with an mk port (Kestra eth1), a wq port (converged
// adapter, eth3) and a demo port (the repository's demo file, read from the
// shared properties file), the API loaded and its log in a file.
#pragma once

#include "cna/cna_cache.h"
#include "cna/cna_handles.h"
#include "cna/cna_log.h"
#include "cna/cna_status.h"
#include "demo_file.h"
#include "wq_support.h"

namespace porttest {

using namespace wqtest;

// MAC of the demo file's first port (adapter 0, port 0).
inline constexpr CNA_MACADDR kDemoMac{{0x02, 0x4c, 0x56, 0xa1, 0x00, 0x10}, {}};
inline constexpr CNA_HANDLE kUnknownHandle = 0x7777;

enum class Mode { Mk, Wq, Demo };

class PortHost : public WqHost {
protected:
    void SetUp() override {
        load({"--adapters", "kestra,tazmir"});  // eth1-eth2 Kestra, eth3-eth4 converged
        // Demo ports outside demo mode read their keys from the shared file.
        testsupport::sim_write("/etc/agent.properties", testsupport::read_text(repo_demo_file()));
        mk_ = make_port("eth1", CNA_ACCESS_MODE_MK, mac_of("eth1"));
        wq_ = open("eth3");
        demo_ = make_port("", CNA_ACCESS_MODE_DEMO, kDemoMac);
        log_ = "/var/portcalls.log";
        std::remove(testsupport::sim_path(log_).c_str());
        ASSERT_EQ(cnaSetEventLogFile(log_.c_str()), 0u);
        ASSERT_EQ(cnaSetEventLogFilter(CNA_LOG_LEVEL_DEBUG), 0u);
    }
    void TearDown() override {
        drop_cache();
        // The log goes back through the library, which a test may have ended.
        if (cnaSetEventLogFilter(CNA_LOG_LEVEL_OFF) != 0) {
            ASSERT_EQ(cnaLoadLibrary(), 0u);
            ASSERT_EQ(cnaSetEventLogFilter(CNA_LOG_LEVEL_OFF), 0u);
        }
        cnaSetEventLogFile("stderr");
        WqHost::TearDown();
    }
    CNA_HANDLE make_port(const char* ifName, CNA_UINT8 mode, CNA_MACADDR mac) {
        cna_port_data d{};
        std::snprintf(d.netCfgGuid, sizeof d.netCfgGuid, "%s", ifName);
        d.deviceID = mode == CNA_ACCESS_MODE_MK ? 0x8030 : 0;
        d.portPhysAddr = mac;
        d.accessMode = mode;
        CNA_HANDLE h = 0;
        EXPECT_EQ(cnaCreatePortHandle(&h, &d), 0u);
        return h;
    }
    // Records go only while cache mode is on.
    static void drop_cache() {
        cnaSetCacheDataMode(CNA_TRUE);
        cnaDeleteCacheData();
        cnaSetCacheDataMode(CNA_FALSE);
    }
    CNA_HANDLE port(Mode m) const { return m == Mode::Mk ? mk_ : m == Mode::Wq ? wq_ : demo_; }
    // A cache record for the port whose fields hold values no back end gives.
    CacheCNAPort* cache(CNA_HANDLE h) {
        cnaSetCacheDataMode(CNA_TRUE);
        CacheCNAPort* c = CreateNewCacheCNAPort();
        EXPECT_NE(c, nullptr);
        c->CnaFlashMacAddr = identity(h).portPhysAddr;
        CNA_PORT_PROPERTIES& p = c->CnaPortProperties;
        p.RSSRingCount = p.ChimneyMode = p.MaxJumboBuffers = p.PhysicalPortVLANID = kCached;
        p.PXEEnabled = p.RSSModeEnabled = 0x5A;
        EXPECT_EQ(AddCacheCNAPortToCacheCNAPortList(c), 0);
        return c;
    }
    std::string log_text() const { return testsupport::sim_read(log_); }

    static constexpr CNA_UINT32 kCached = 0x77;
    CNA_HANDLE mk_ = 0, wq_ = 0, demo_ = 0;
    std::string log_;
};

}  // namespace porttest
