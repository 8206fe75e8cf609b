// The device-ID table: each layer's family lists, and the NIC function IDs
// the driver library serves. The layers' own family tests are checked against this
// table; here the table itself is held to the lists.
#include "driver/vn_device_ids.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace {

using vn::devid::Family;
using vn::devid::List;

// Both ends belong to the range. The signed 64-bit type lets the sweep below compare -1 and
// 0x10000 without wrapping.
struct Range {
    int64_t first, last;
};

// The full set of IDs one family has in one list; an ID outside the ranges must be refused.
struct Listing {
    List list;
    Family family;
    std::vector<Range> ranges;
};

// The lists differ for the same family, so a change to one must not be carried over to the others:
// 0x8044 is Vintra in Api and Update but not in Model, and 0x8043 is in Model and Update but not
// in Api.
const Listing kListings[] = {
    {List::Api, Family::R4V, {{0x0100, 0x0100}, {0x8020, 0x8022}}},
    {List::Api, Family::Kestra, {{0x8030, 0x8033}}},
    {List::Api, Family::Vintra, {{0x8040, 0x8042}, {0x8044, 0x8044}}},
    {List::Api, Family::Tazmir, {{0x8000, 0x8001}}},
    {List::Model, Family::R4V, {{0x8020, 0x8023}}},
    {List::Model, Family::Kestra, {{0x8030, 0x8033}}},
    {List::Model, Family::Vintra, {{0x8040, 0x8043}}},
    {List::Model, Family::Tazmir, {{0x8000, 0x8001}}},
    {List::Update, Family::R4V, {{0x8020, 0x8023}}},
    {List::Update, Family::Kestra, {{0x2031, 0x2031}, {0x8030, 0x8033}}},
    {List::Update, Family::Vintra, {{0x8040, 0x8044}}},
    {List::Update, Family::Tazmir, {{0x8000, 0x8001}}},
};

TEST(DeviceIds, EveryListHoldsExactlyItsRanges) {
    for (const Listing& l : kListings) {
        SCOPED_TRACE(testing::Message() << "list " << int(l.list) << " family " << int(l.family));
        // Covers the 16-bit ID space and one value beyond each end.
        for (int64_t id = -1; id <= 0x10000; ++id) {
            bool want = false;
            for (const Range& r : l.ranges) want = want || (id >= r.first && id <= r.last);
            // ASSERT ends the test at the first wrong ID, which keeps one bad range from printing
            // thousands of failures.
            ASSERT_EQ(vn::devid::in_family(id, l.family, l.list), want) << std::hex << id;
        }
    }
}

TEST(DeviceIds, OneRowPerIdAndOneNicFunctionPerServedFamily) {
    std::set<uint16_t> seen;
    // insert reports false in second when the ID was already there, so a duplicate row fails and
    // is named.
    for (const auto& r : vn::devid::kRows) EXPECT_TRUE(seen.insert(r.id).second) << std::hex << r.id;

    // A family without a NIC function, here Tazmir, is answered with 0.
    const struct {
        Family family;
        uint16_t nic;
    } cases[] = {{Family::R4V, 0x8020}, {Family::Kestra, 0x8030}, {Family::Vintra, 0x8040}, {Family::Tazmir, 0}};
    for (const auto& c : cases) EXPECT_EQ(vn::devid::nic_id(c.family), c.nic) << int(c.family);
}

}  // namespace
