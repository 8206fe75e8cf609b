// Freeing the library after the discovery listed the ports: the clean-up
// takes that listing instead of checking every port again; the listing
// goes with the free.
#include "cna/cna_features.h"
#include "cna/cna_library.h"
#include "cna/cna_refresh.h"

#include "simhost_fixture.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string diag_log(const std::string& ifname) { return testsupport::sim_read("sim/if/" + ifname + "/diag_mode_log"); }

}  // namespace

TEST(FreeCleanup, TheDiscoverysListingServesTheCleanupOfItsLoadOnly) {
    testsupport::reset_sim_host({"--adapters", "r4v,kestra,vintra,tazmir"});
    testsupport::sim_write("/etc/agent.properties", "");
    cnaSetAPIFeatures(CNA_API_FEATURES{CNA_API_FEATURES_DEFAULT});
    ASSERT_EQ(cnaLoadLibrary(), 0u);
    ASSERT_EQ(cnaVNToolsSetAPIFeatures(CNA_VNTOOLS_API_FEATURES{0x10}), 0u);
    cnaSetCacheDataMode(CNA_TRUE);
    ASSERT_EQ(cnaRefreshCacheData(), 0u);
    cnaDeleteCacheData();
    cnaSetCacheDataMode(CNA_FALSE);

    std::string log = diag_log("eth1");
    ASSERT_EQ(cnaFreeLibrary(), 0u);
    EXPECT_EQ(diag_log("eth1"), log + "0") << "the ports were checked again";

    // The next load made no listing: its free lists the ports itself (the
    // first port's mode on, off as the next is checked, off again).
    ASSERT_EQ(cnaLoadLibrary(), 0u);
    log = diag_log("eth1");
    ASSERT_EQ(cnaFreeLibrary(), 0u);
    EXPECT_EQ(diag_log("eth1"), log + "100");
}
