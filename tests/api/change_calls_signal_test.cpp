// Each API call that changes something is one change, over when the call
// returns: told to end after one change call, the next change call asks the
// gate afresh and is refused, writing nothing of the host.
#include "cna/cna_handles.h"
#include "cna/cna_library.h"
#include "cna/cna_port_api.h"
#include "cna/cna_porttest.h"

#include "mk_testing.h"
#include "simhost_fixture.h"
#include "testsupport.h"

#include <platform/platform.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Every file of the host but what a read or a lock leaves (the register
// access of a read binds the port's diagnostic mode until the library ends).
std::map<std::string, std::string> host_state() {
    static const std::set<std::string> kNoState = {"clock",     "counters",  "sem_keys",       "crb_regs",
                                                   "flash_ops", "fault_log", "flash_counters", "diag_mode_log",
                                                   "flash_sem", "clock.lock",     "diag_mode"};
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(testsupport::sim_host())) {
        if (!e.is_regular_file() || kNoState.count(e.path().filename().string()) != 0) continue;
        files[e.path().string()] = testsupport::read_text(e.path().string());
    }
    return files;
}

struct Ports {
    CNA_HANDLE r4v, kestra;
};

using Call = CNA_STATUS (*)(const Ports&);

CNA_STATUS beacon_r4v(const Ports& p) { return cnaSetPortBeaconStatus(p.r4v, 1); }
CNA_STATUS beacon_kestra(const Ports& p) { return cnaSetPortBeaconStatus(p.kestra, 1); }
CNA_STATUS mtu_r4v(const Ports& p) { return cnaSetMTU(p.r4v, 9000, CNA_FALSE); }
CNA_STATUS mtu_kestra(const Ports& p) { return cnaSetMTU(p.kestra, 9000, CNA_FALSE); }
CNA_STATUS pxe_r4v(const Ports& p) { return cnaSetPXEEnabled(p.r4v, CNA_FALSE); }
CNA_STATUS parity_r4v(const Ports& p) { return cnaSetParityControl(p.r4v, 1); }

TEST(ChangeCalls, AfterOneChangeCallASignalRefusesTheNext) {
    const struct {
        const char* what;
        Call first, second;
    } cases[] = {
        {"beacon, then another port's beacon", beacon_kestra, beacon_r4v},
        {"MTU, then another port's MTU", mtu_r4v, mtu_kestra},
        {"beacon, then an MTU", beacon_r4v, mtu_kestra},
        {"MTU, then a PXE flag in flash", mtu_kestra, pxe_r4v},
        {"beacon, then the parity setting", beacon_kestra, parity_r4v},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::reset_sim_host();
        // The signal stays recorded for the process: each case in a child.
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::alarm(60);
            plat::change_over();  // what an earlier test of this process changed outside the API is over
            cnaLoadLibrary();
            const Ports ports{mktest::mk_handle("eth1", 0x8020), mktest::mk_handle("eth3", 0x8030)};
            if (c.first(ports) != 0) ::_exit(10);
            plat::input_interrupt();
            const auto before = host_state();
            if (c.second(ports) == 0) ::_exit(11);  // refused, never a success
            const auto after = host_state();
            for (const auto& [name, text] : after)
                if (before.count(name) == 0 || before.at(name) != text) std::fprintf(stderr, "changed: %s [%s] -> [%s]\n", name.c_str(), before.count(name) ? before.at(name).c_str() : "-", text.c_str());
            if (after != before) ::_exit(12);
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), 0) << "10: the first call failed, 11: the second succeeded, "
                                             "12: the second wrote";
    }
}

}  // namespace
