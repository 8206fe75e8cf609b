// In-process tests of the displays on a simulated host of their own: each
// test starts on a fresh host with the port model loaded, the storage
// library state an earlier host left forgotten and the gateway's call table
// as the product fills it; each test ends with the model unloaded and the
// table put back, whatever fakes the test put into it.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cna/wqm_binding.h"
#include "portmodel/cnainterface_calls.h"
#include "portmodel/nicadapter.h"
#include "simhost_fixture.h"

namespace display_test {

class AdapterHost : public ::testing::Test {
protected:
    void TearDown() override {
        nicadapter_unloadAdapters();
        forget_libraries();
    }
    // A fresh host from the generator's options; fakes a test wants while
    // the model loads go into the call table between this and load_ports().
    static void fresh_host(const std::vector<std::string>& options) {
        testsupport::reset_sim_host(options);
        // A storage-library load that failed on another test's host is
        // remembered for the process; this host has its adapters.
        forget_libraries();
    }
    static void load_ports(int expected) {
        nicadapter_initPortTable();
        ASSERT_EQ(nicadapter_get_number_of_active_ports(), expected);
    }
    static CNAINTERFACE_API_CALLS& calls() { return cnainterface_calls(); }
    static CNA_HANDLE port_of(int instance) {
        return static_cast<CNA_HANDLE>(nicadapter_get_instance_port(instance)->info.port_handle);
    }

private:
    static void forget_libraries() {
        wqCloseVNWQMLibrary();
        VNWQMInitStatus = VNWQM_NOT_TRIED;
        cnainterface_reset_calls();
    }
};

// A Tazmir adapter (instances 0-1, no port tests offered) and an R4V adapter
// (instances 2-3).
constexpr int kTazmir = 0, kR4V = 2;

class TazmirAndR4V : public AdapterHost {
protected:
    void SetUp() override {
        fresh_host({"--adapters", "tazmir,r4v"});
        load_ports(4);
        ASSERT_TRUE(nicadapter_isTazmir(kTazmir) && nicadapter_isR4V(kR4V));
    }
};

}  // namespace display_test
