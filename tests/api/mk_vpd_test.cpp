// The mk back end's VPD: the adapter's VPD flash region read through the
// tool library and parsed, one keyword or the whole list.
#include "cna/cna_handles.h"
#include "cna/cna_library.h"
#include "cna/cna_mk.h"

#include "mk_testing.h"
#include "simhost_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using namespace mktest;

constexpr size_t kVpdAt = 0x3E0000;  // region 0x81 in the simulated layouts

class MkVpd : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::reset_sim_host();  // eth1 R4V, eth3 Kestra
        cnaLoadLibrary();
    }
    void TearDown() override { cnaFreeLibrary(); }

    static std::string entry(const CNA_VPD_INFO& info, const char* tag) {
        for (CNA_UINT32 i = 0; i < info.NumEntries && i < 30; ++i)
            if (std::strncmp(info.Entries[i].Tag, tag, 4) == 0) return info.Entries[i].FieldData;
        return "<absent>";
    }
};

TEST_F(MkVpd, ListAndFieldsOfEachFamily) {
    for (auto [ifName, device] : {std::pair{"eth1", CNA_UINT16{0x8020}}, std::pair{"eth3", CNA_UINT16{0x8030}}}) {
        SCOPED_TRACE(ifName);
        const CNA_HANDLE h = mk_handle(ifName, device);
        CNA_VPD_INFO info{};
        ASSERT_EQ(mkGetVPDInfo(h, &info), 0u);
        EXPECT_EQ(entry(info, "EC"), "A02");
        EXPECT_EQ(entry(info, "MN"), "1077");
        EXPECT_NE(entry(info, "SN"), "<absent>");
        char data[64] = {};
        ASSERT_EQ(mkGetVPDField(h, "SN", data, sizeof data), 0u);
        EXPECT_EQ(entry(info, "SN"), data) << "the field and the list agree";
        // A value cut to the caller's buffer.
        char small[3] = {};
        ASSERT_EQ(mkGetVPDField(h, "EC", small, sizeof small), 0u);
        EXPECT_STREQ(small, "A0");
        EXPECT_EQ(mkGetVPDField(h, "ZZ", data, sizeof data), 5u);
    }
}

TEST_F(MkVpd, FailuresLeaveTheRecordAlone) {
    const CNA_HANDLE h = mk_handle("eth1", 0x8020);
    CNA_VPD_INFO info, before;
    std::memset(&before, 0x5A, sizeof before);
    char data[16] = "keep";

    EXPECT_EQ(mkGetVPDInfo(h, nullptr), 1u);
    EXPECT_EQ(mkGetVPDField(h, nullptr, data, sizeof data), 1u);
    info = before;
    EXPECT_EQ(mkGetVPDInfo(h + 1000, &info), 10u);
    EXPECT_EQ(std::memcmp(&info, &before, sizeof info), 0);

    // No start tag: damaged VPD.
    const std::string path = "sim/adapters/r4v0/flash.bin";
    std::string flash = testsupport::sim_read(path);
    ASSERT_GT(flash.size(), kVpdAt);
    flash[kVpdAt] = 0;
    testsupport::sim_write(path, flash);
    EXPECT_EQ(mkGetVPDInfo(h, &info), 47u);
    EXPECT_EQ(std::memcmp(&info, &before, sizeof info), 0);
    EXPECT_EQ(mkGetVPDField(h, "SN", data, sizeof data), 47u);
    EXPECT_STREQ(data, "keep");

    // An unreadable region gives the read's failure.
    testsupport::sim_set_faults("eth1 read flash errno=EIO\n");
    EXPECT_NE(mkGetVPDInfo(h, &info), 0u);
    EXPECT_EQ(std::memcmp(&info, &before, sizeof info), 0);
}

}  // namespace
