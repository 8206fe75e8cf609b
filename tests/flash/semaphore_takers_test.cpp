// Every taker of the cross-process semaphore, with the set gone so that no
// lock can be had: each answers 21 and the host is left exactly as it was
// (no flash, register, request log or shared file touched).
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "api_flash_host.h"
#include "cna/cna_adapter.h"
#include "cna/cna_npar.h"
#include "cna/cna_refresh.h"
#include "cna/cna_semaphore.h"
#include "cna/cna_snapshot.h"
#include "testsupport.h"

namespace {

std::string host_state() {
    std::string all;
    for (const char* top : {"sim", "etc"})
        for (const auto& e : std::filesystem::recursive_directory_iterator(testsupport::sim_path(top)))
            if (e.is_regular_file()) all += e.path().string() + "\n" + testsupport::read_text(e.path().string());
    return all;
}

class WithoutTheSemaphore : public flashtest::ApiFlashHost {
protected:
    void SetUp() override {
        testsupport::reset_sim_host();
        // The first refresh of a process starts the cache afresh; made here,
        // while the set exists, it leaves the port below to the test.
        cnaLoadLibrary();
        cnaSetCacheDataMode(CNA_TRUE);
        (void)cnaRefreshCacheData();  // this host may list no adapter (14)
        open_adapter("eth1", "SNR4V", 0x8020);
        image = r4v_image();
        path = testsupport::sim_path("/tmp/image.bin");
        testsupport::write_text(path, std::string(image.begin(), image.end()));
        // The id stays known to the library while the set itself is gone.
        ASSERT_EQ(cnaDestroyNetWQMAccessMutex(static_cast<int>(getNPARMutexID())), 0u);
    }
    void TearDown() override {
        gNPARMutexID.store(0);
        ApiFlashHost::TearDown();
    }
    flashtest::Buf image;
    std::string path;
};

TEST_F(WithoutTheSemaphore, EveryTakerAnswers21AndChangesNothing) {
    CNA_UINT8* img = image.data();
    const auto size = static_cast<CNA_UINT32>(image.size());
    auto* file = reinterpret_cast<CNA_UINT8*>(path.data());
    char device[] = "eth1";
    char alias[64] = {};
    CNA_BOOLEAN downgrade = 0;
    CNA_IMAGEVERSIONS versions{};
    CNA_MACADDR mac{};
    CNA_NPAR_CFG_T npar{};
    CNA_NPAR_PCI_CFG_T pci{};
    CNA_UINT32 count = 0, words = 65536;
    std::vector<CNA_UINT32> region(65536 / 4, 0);
    CNA_PORT_PROPERTIES props{};
    struct Taker {
        const char* name;
        std::function<CNA_STATUS()> call;
    };
    const Taker takers[] = {
        {"mini-dump state", [&] { return cnaSetAdapterFwMiniDumpState(handle, 1); }},
        {"adapter versions", [&] { return cnaGetAdapterVersions(handle, &versions); }},
        {"validate", [&] { return cnaValidateFlashImage(handle, img, size, &downgrade); }},
        {"post-validate", [&] { return cnaPostValidateFlashImage(handle, img, size); }},
        {"load from a buffer", [&] { return cnaLoadFlashImageBufferV3(handle, img, size, 0, 0, 0, nullptr); }},
        {"load from a file", [&] { return cnaLoadFlashImageV3(handle, file, 0, 0, 0, nullptr); }},
        {"tool-library load", [&] { return cnaMkLoadFlashImage(handle, img, size, 0, 0, 0, nullptr); }},
        {"adapter alias", [&] { return cnaGetAdapterAlias(handle, alias, sizeof alias); }},
        {"alias by address", [&] { return cnaGetAliasByMACAddr(handle, 0, mac, alias, sizeof alias); }},
        {"port snapshot", [&] { return cnaGetPortProperties(1, &props); }},
        {"uncached port snapshot", [&] { return cnaGetPortPropertiesV2(1, &props, 1); }},
        {"cache refresh", [&] { return cnaRefreshCacheData(); }},
        {"partition settings", [&] { return cnaSaveNparSettings(device, &npar); }},
        {"personality change", [&] { return cnaNparEnableOrChangePersonality(device, 0x2000B, 5, 0); }},
        {"active region write", [&] { return cnaNparR4VWriteActiveNparRegion(device, words, region.data()); }},
        {"function table", [&] { return cnaNparGetPCIFunctionConfig(device, &pci); }},
        {"partition count", [&] { return cnaGetNPARCount(&pci, &count); }},
    };
    const std::string before = host_state();
    for (const Taker& t : takers) {
        EXPECT_EQ(t.call(), CNA_STATUS_MUTEX_ERROR) << t.name;
        EXPECT_TRUE(host_state() == before) << t.name << " changed the host";
    }
}

}  // namespace
