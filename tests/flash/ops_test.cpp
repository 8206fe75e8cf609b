// The operations table, the device look-up, the library log and the region
// buffer.
#include "fake_device.h"

#include "flash/vnfu_ops.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

using namespace flashtest;

// A duplicate ID is refused without taking a slot, so the count is 1 after two calls with 0x8020.
// That also shows that install({}) starts from an empty table.
TEST(VnfuOps, RegistrationAndExactLookUp) {
    install({});
    EXPECT_TRUE(flash::register_device(fake_row(0x8020)));
    EXPECT_FALSE(flash::register_device(fake_row(0x8020)));
    EXPECT_EQ(gDeviceUpdateFunctionCount, 1u);
    EXPECT_NE(flash::find_device(0x8020), nullptr);
    EXPECT_EQ(flash::find_device(0x8021), nullptr);  // families are not matched, IDs are

    // 0x8021 was never registered, so the request ends at the device look-up, before region 0x71
    // matters.
    VN_UINT32 len = 0;
    std::vector<VN_UINT8> buf;
    EXPECT_EQ(vnfuMakeFlashRegionBuffer(nullptr, 0x8021, 0x71, &len, &buf), VNFU_STATUS_DEVICE_NOT_SUPPORTED);

    // With 0x8020 already in, these 199 distinct IDs would make 200 rows. The count has to stop at
    // the table's capacity instead.
    for (VN_UINT32 id = 1; id < 200; ++id) flash::register_device(fake_row(id));
    EXPECT_EQ(gDeviceUpdateFunctionCount, VNFU_MAX_DEVICES);
}

TEST(VnfuOps, LogPassesTextUnchangedAndCutsLongLines) {
    install();
    vnfuLogMessage(VNFU_LOG_NONE, "never");
    // The text is an argument, not a format, so its "%d" must reach the log operation unformatted.
    vnfuLogMessage(VNFU_LOG_ERROR, "%s", "100% done %d");
    vnfuLogMessage(VNFU_LOG_INFO, "%s", std::string(400, 'x').c_str());
    ASSERT_EQ(fake().log.size(), 2u);
    EXPECT_EQ(fake().log[0].first, VNFU_LOG_ERROR);
    EXPECT_EQ(fake().log[0].second, "100% done %d");
    EXPECT_EQ(fake().log[1].second, std::string(255, 'x'));

    // Clearing the devices takes the log operation away with them, so the fake's log stays at two
    // entries.
    flash::clear_devices();
    vnfuLogMessage(VNFU_LOG_ERROR, "nowhere to go");  // no log operation: nothing, no crash
    EXPECT_EQ(fake().log.size(), 2u);
}

TEST(VnfuOps, RegionBufferFromTheLayoutTable) {
    install();
    // The 0xAB fill tells a copied region from a fresh buffer: the call takes only the size from
    // the layout table and returns 4096 zero bytes.
    fake().regions[0x71] = Buf(4096, 0xAB);
    VN_UINT32 len = 0;
    std::vector<VN_UINT8> buf;
    ASSERT_EQ(vnfuMakeFlashRegionBuffer(nullptr, 0x8030, 0x71, &len, &buf), VNFU_STATUS_SUCCESS);
    EXPECT_EQ(len, 4096u);
    EXPECT_EQ(buf, std::vector<VN_UINT8>(4096, 0));

    std::vector<VN_UINT8> none;
    EXPECT_EQ(vnfuMakeFlashRegionBuffer(nullptr, 0x8030, 0x99, &len, &none), VNFU_STATUS_REGION_NOT_IN_FLT);
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(vnfuMakeFlashRegionBuffer(nullptr, 0x8030, 0x71, nullptr, &none), VNFU_STATUS_MISSING_OUTPUT);
    // A status from the layout-table read comes back to the caller unchanged.
    fake().flt_status = 1;
    EXPECT_EQ(vnfuMakeFlashRegionBuffer(nullptr, 0x8030, 0x71, &len, &none), 1);
}

// The trim keeps the last `length` characters, so "abcdef" with 2 gives "ef". Length 0 gives an
// empty string, while empty or null text gives a null pointer. The caller frees the result.
TEST(VnfuOps, RightTrimKeepsTheTailAndZMallocZeroes) {
    struct Case {
        const char* text;
        size_t length;
        const char* want;  // nullptr: no text
    } const cases[] = {
        {"abcdef", 2, "ef"}, {"abc", 10, "abc"}, {"abc", 0, ""}, {"", 3, nullptr}, {nullptr, 3, nullptr},
    };
    for (const Case& c : cases) {
        char* got = vnfuRightTrim(c.text, c.length);
        if (!c.want) {
            EXPECT_EQ(got, nullptr) << (c.text ? c.text : "(null)");
        } else {
            ASSERT_NE(got, nullptr) << c.text;
            EXPECT_STREQ(got, c.want);
        }
        std::free(got);
    }

    auto* z = static_cast<unsigned char*>(vnfuZMalloc(64));
    ASSERT_NE(z, nullptr);
    EXPECT_EQ(std::count(z, z + 64, 0), 64);
    std::free(z);
    EXPECT_EQ(vnfuZMalloc(SIZE_MAX), nullptr);
}
