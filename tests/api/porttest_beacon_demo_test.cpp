// The beacon of a demo port in demo mode: read from the demo file in the
// working directory, never switched.
#include "cna/cna_demo.h"
#include "cna/cna_porttest.h"
#include "cna/cna_pref.h"
#include "portcalls_support.h"

#include <unistd.h>

namespace {

using namespace porttest;

class BeaconDemo : public PortHost {
protected:
    void SetUp() override {
        PortHost::SetUp();
        char buf[4096];
        ASSERT_NE(::getcwd(buf, sizeof buf), nullptr);
        old_cwd_ = buf;
        ASSERT_EQ(::chdir(dir_.path().c_str()), 0);
        store_ = testsupport::read_text(repo_demo_file());
        testsupport::write_text(dir_.file(kAgentPropertiesName), store_);
        gDemoEnabled = CNA_TRUE;
    }
    void TearDown() override {
        gDemoEnabled = CNA_FALSE;
        ASSERT_EQ(::chdir(old_cwd_.c_str()), 0);
        PortHost::TearDown();
    }
    testsupport::TempDir dir_;
    std::string old_cwd_, store_;
};

TEST_F(BeaconDemo, StateFromTheStoreAndNoSwitching) {
    CNA_UINT32 state = 7;
    ASSERT_EQ(cnaGetPortBeaconStatus(demo_, &state), 0u);
    EXPECT_EQ(state, CNA_BEACON_OFF);
    const std::string key = "host.cna.ethernet.hba.0.port.0.beacon=0";
    const size_t at = store_.find(key);
    ASSERT_NE(at, std::string::npos);
    store_[at + key.size() - 1] = '1';
    testsupport::write_text(dir_.file(kAgentPropertiesName), store_);
    ASSERT_EQ(cnaGetPortBeaconStatus(demo_, &state), 0u);
    EXPECT_EQ(state, CNA_BEACON_ON);

    CNA_BOOLEAN get = 0, set = 0;
    ASSERT_EQ(cnaGetPortBeaconCapabilities(demo_, &get, &set), 0u);
    EXPECT_EQ(get, 1);
    EXPECT_EQ(set, 1);
    EXPECT_EQ(cnaSetPortBeaconStatus(demo_, CNA_BEACON_OFF), 29u) << "a demo beacon is not switched";
    EXPECT_NE(cnaGetPortBeaconStatus(demo_ + 1000, &state), 0u);
}

}  // namespace
