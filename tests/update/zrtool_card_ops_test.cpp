// The card operations and the image matching of the flash-support mode on a
// loaded port model (R4V ports 1-2 and 3-4, Kestra ports 5-6), with gateway
// rows faked where the simulated cards cannot give an answer.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "framework/cfgn.h"
#include "framework/tracen.h"
#include "platform/platform.h"
#include "portmodel/cnainterface_calls.h"
#include "portmodel/nicadapter.h"
#include "simhost_fixture.h"
#include "trace_capture.h"
#include "testsupport.h"
#include "update/update.h"
#include "update/zrtool.h"

namespace {

using testsupport::count_of;
using testsupport::expect_in_order;

using updatetest::capture;

// The gateway rows are plain function pointers and cannot carry state, so what the fakes compare
// with or count has to live at file level. SetUp fills the handle and empties the counts again for
// each test.
CNA_HANDLE g_kestra = 0;
std::map<CNA_HANDLE, int> g_resets;

// Each test starts on a freshly loaded port model, may then replace rows of the gateway table, and
// goes through run() or calls the operations directly. The rows, the port table and the mode's own
// settings are global, so SetUp and TearDown both put them back.
class CardOps : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::reset_sim_host({"--adapters", "r4v,r4v,kestra", "--boot", "0,0"});
        // The real rows are put back before the port table is loaded, because loading has to see
        // the simulated cards and not a fake.
        cnainterface_reset_calls();
        nicadapter_initPortTable();
        ASSERT_EQ(nicadapter_get_number_of_active_ports(), 6);
        zrtool_initialize();
        zrtool_set_netutilssupport(0);
        // Instances count from 0 and printed ports from 1, so instance 4 is port 5, the first port
        // of the Kestra adapter.
        g_kestra = nicadapter_get_instance_adapter(4)->handle;
        g_resets.clear();
        file_ = dir_.file("img.bin");
        testsupport::write_text(file_, "an image the faked gateway never reads");
    }
    void TearDown() override {
        nicadapter_unloadAdapters();
        // Without this, a fake installed by one test would still answer in the next.
        cnainterface_reset_calls();
        zrtool_initialize();
    }
    // The flash-support tokens, run as the mode's parser runs them.
    int run(std::vector<std::string> tokens, std::string* out) {
        // The pointers lead into the strings of the parameter, which is a copy of its own, so the
        // parser gets writable text that lives until the call is over. Earlier runs leave their
        // settings behind, and tests that run twice with different choices call zrtool_initialize
        // in between.
        std::vector<char*> argv;
        for (std::string& t : tokens) argv.push_back(t.data());
        int rc = -1;
        *out = capture([&] { rc = zrtool_validate_and_process_args(static_cast<int>(argv.size()), argv.data()); });
        return rc;
    }
    testsupport::TempDir dir_;
    std::string file_;
};

// The Kestra card is not among the cards the image serves.
CNA_STATUS kestra_mismatch(CNA_HANDLE adapter, CNA_UINT8*, CNA_BOOLEAN, CNA_BOOLEAN, CNA_BOOLEAN,
                           CNA_LOADFLASH_UPDATE_HANDLER) {
    // Status 32 is the answer that the operations treat as "not for this card". The two R4V
    // handles get 0, a successful write.
    return adapter == g_kestra ? 32 : 0;
}

TEST_F(CardOps, ACardTheImageDoesNotServeIsSkippedOnlyWhenAllWereAsked) {
    // Only the loading of the image is faked. Choosing the cards, counting them and forming the
    // exit code remain the real code under test.
    cnainterface_calls().loadFlashImageV3 = &kestra_mismatch;
    std::string out;
    EXPECT_EQ(run({"-i", "ALL", "-a", file_}, &out), 0) << out;
    expect_in_order(out, {"    Successfully updated flash.\n", "    Skipping flash update(s).\n",
                          "        Total number of processed cards             : 2\n",
                          "        Number of successfully flash updated cards : 2\n",
                          "        Number of skipped cards                    : 1\n",
                          "    Successfully completed flash update operation.\n"});
    EXPECT_EQ(count_of(out, "failed flash update"), 0) << out;

    // Chosen by its subsystem IDs, the card was meant to take the image.
    zrtool_initialize();
    // Two fields of four hex digits, the colon and the closing zero take 10 bytes. The pair is
    // read from the loaded adapter, so it selects the Kestra card whatever IDs the simulated host
    // gives it.
    char pair[16];
    const CNA_ADAPTER_PROPERTIES& kestra = nicadapter_get_instance_adapter(4)->adapter;
    std::snprintf(pair, sizeof pair, "%04x:%04x", kestra.SubVendorID, kestra.SubSystemID);
    // The same status 32 now has another meaning for the totals: the card is still announced as
    // skipped, but it counts as 1 processed and 1 failed, and the run ends in 194 where the run
    // over all cards ended in 0.
    EXPECT_EQ(run({"-i", pair, "-a", file_}, &out), 194) << out;
    expect_in_order(out, {"    Skipping flash update(s).\n", "        Total number of processed cards             : 1\n",
                          "        Number of cards with failed flash update   : 1\n",
                          "    Failed to update flash operation.\n"});
    EXPECT_EQ(count_of(out, "Number of skipped cards"), 0) << out;
}

// Setting this before a call picks the answer of the fake below, which serves the update row and
// the repair row alike.
int g_board_status = 0;
CNA_STATUS board_status(CNA_HANDLE, CNA_UINT8*) { return g_board_status; }

TEST_F(CardOps, BoardConfigurationResultsOfOnePort) {
    cnainterface_calls().updateBoardConfig = &board_status;
    cnainterface_calls().replaceBoardConfig = &board_status;
    // The two operations share the texts for 32, 33, 27 and 26. Status 5 has no text of its own
    // and falls to the general failure line, which names the operation.
    const struct {
        int status;
        const char* update;
        const char* repair;
    } cases[] = {
        {0, "    Successfully updated board cfg.\n", "    Successfully repaired board cfg.\n"},
        {32, "    Skipping update(s) for board cfg.\n", "    Skipping update(s) for board cfg.\n"},
        {33, "    The flash image is corrupt.\n", "    The flash image is corrupt.\n"},
        {27, "    Error writing to flash on device.\n", "    Error writing to flash on device.\n"},
        {26, "    Error reading from flash on device.\n", "    Error reading from flash on device.\n"},
        {5, "    Failed to update board cfg.\n", "    Failed to repair board cfg.\n"},
    };
    for (const auto& c : cases) {
        g_board_status = c.status;
        int rc = -1;
        std::string out = capture([&] { rc = zrtool_update_board_cfg_by_instance_implementation(0, file_.c_str()); });
        // For the direct call only success or failure is compared, not the exact code.
        EXPECT_EQ(rc != 0, c.status != 0) << c.status;
        expect_in_order(out, {" 1. CNA: 1", "    About to update board cfg.\n", c.update});
        out = capture([&] { rc = zrtool_repair_board_cfg_by_instance_implementation(0, file_.c_str()); });
        expect_in_order(out, {"    About to repair board cfg.\n", c.repair});
    }
    // An instance beyond the six loaded ports is refused with a code of its own, 103.
    EXPECT_EQ(zrtool_update_board_cfg_by_instance_implementation(99, file_.c_str()), 103);

    // The single port counts like a card of the whole set: 32 is skipped.
    g_board_status = 32;
    std::string out;
    // With its only card skipped the run has processed none, and it ends in 201, the same code as
    // when no card matches.
    EXPECT_EQ(run({"-i", "2", "-b", file_}, &out), 201) << out;
    EXPECT_EQ(count_of(out, "        Number of skipped cards              : 1\n"), 1) << out;
    zrtool_initialize();
    // The write error now comes from every card: three adapters give three failed repairs, not
    // six, since a card is handled once and not for each port. With cards processed and failed,
    // the code is 193 and no longer 201.
    g_board_status = 27;
    EXPECT_EQ(run({"-i", "ALL", "-br", file_}, &out), 193) << out;
    EXPECT_EQ(count_of(out, "        Number of cards with failed repairs   : 3\n"), 1) << out;
    EXPECT_EQ(count_of(out, "    Failed to update update cfg operation.\n"), 1) << out;
}

TEST_F(CardOps, AnInventoryRunConfiguresNoBoard) {
    cnainterface_calls().updateBoardConfig = &board_status;
    // The fake would report success if it were reached, so the zero total below can only come from
    // the inventory setting.
    g_board_status = 0;
    zrtool_set_inventory_run(1);
    std::string out;
    EXPECT_EQ(run({"-i", "ALL", "-b", file_}, &out), 201) << out;
    EXPECT_EQ(count_of(out, "About to update board cfg"), 0) << out;
    expect_in_order(out, {"        Total number of processed cards      : 0\n", "        No card found matching 0:0000\n",
                          "    Failed to update update cfg operation.\n"});
}

CNA_STATUS count_reset(CNA_HANDLE adapter) {
    // The first reset of a handle creates its entry at 0 before adding 1, so adapters that were
    // never reset have no entry in the map at all.
    ++g_resets[adapter];
    return 0;
}

// Two adapters that report one serial number are still two cards.
TEST_F(CardOps, ResetOfAllResetsEachAdapterOnce) {
    cnainterface_calls().chipReset = &count_reset;
    // Instances 0 and 2 are ports 1 and 3, the first ports of the two R4V adapters.
    NICADAPTER_ADAPTER_ENTRY* first = nicadapter_get_instance_adapter(0);
    NICADAPTER_ADAPTER_ENTRY* second = nicadapter_get_instance_adapter(2);
    ASSERT_NE(first->handle, second->handle);
    // The serial number is changed in the loaded port table itself, so the reset sees two handles
    // with one serial number. Code that told cards apart by that number would reset just one of
    // them.
    std::memcpy(second->adapter.SerialNumber, first->adapter.SerialNumber, sizeof first->adapter.SerialNumber);
    int rc = -1;
    const std::string out = capture([&] { rc = zrtool_main_activate("ALL"); });
    EXPECT_EQ(rc, 0) << out;
    // Comparing the whole map checks three things at once: both R4V cards were reset, neither was
    // reset twice, and no other handle, such as the Kestra card's, was reset.
    EXPECT_EQ(g_resets, (std::map<CNA_HANDLE, int>{{first->handle, 1}, {second->handle, 1}})) << out;
    EXPECT_EQ(count_of(out, "Successful reset for card with serial number: "), 2) << out;
    EXPECT_EQ(count_of(out, "does not support reset."), 1) << out;  // the Kestra card
}

TEST_F(CardOps, ChipRevisionMatching) {
    // Only the first 63 characters of the image's text count.
    const std::string late = std::string(62, ' ') + "Z9";
    // An entry of the image's list must be found at the start of the adapter's text, in either
    // case: "B1x" meets "B1", but "B" does not. The rows use comma, semicolon, colon, blank and
    // tab as separators, and null or empty text on either side is no match.
    const struct {
        const char* adapter;
        const char* image;
        int match;
    } cases[] = {
        {"b1", "A0, B1", 1},  {"B1", "a0;b1", 1},   {"B0", "A0, B1", 0},  {"B1x", "B1", 1},
        {"B", "B1", 0},       {"", "B1", 0},        {"B1", "", 0},        {nullptr, "B1", 0},
        {"B1", nullptr, 0},   {"C0", "A0:B0\tC0", 1}, {"D0", "UNKNOWN", 0},
        {"Z9", late.c_str(), 0}, {"Z9", late.c_str() + 1, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(zrtool_chipMatches(c.adapter, c.image), c.match)
            << (c.adapter ? c.adapter : "null") << " / " << (c.image ? c.image : "null");
    EXPECT_STREQ(zrtool_get_match_description(true), "yes");
    EXPECT_STREQ(zrtool_get_match_description(false), "no");
}

TEST_F(CardOps, DeviceMatching) {
    // The first R4V adapter poses as the first chip generation (0x8000).
    CNA_ADAPTER_PROPERTIES& a = nicadapter_get_instance_adapter(0)->adapter;
    // A card with device ID 0x8000 is compared as 0x8001. The first row, which lists 0x8001,
    // therefore matches, and the row that lists 0x8000 itself does not.
    a.DeviceID = 0x8000;
    std::strcpy(a.ChipVersion, "b0");
    // An entry holds device, vendor, subsystem and subsystem vendor, where 0xFFFF accepts any
    // value. One fitting entry is enough, even after one that does not fit, and a subsystem ID
    // that is off by 1 spoils the match. Device and chip are judged separately, and both must say
    // yes.
    const struct {
        std::vector<CNA_IMAGE_SUPPORTED_ADAPTER_ENTRY> list;
        const char* chips;
        const char* first_port;  // the result line of port 1
    } cases[] = {
        {{{0x8001, 0x1077, 0xFFFF, 0xFFFF}}, "B0", "    Interface IDs: ***** MATCH with image file.\n"},
        {{{0x8001, 0x1077, 0xFFFF, 0xFFFF}}, "A0, C0",
         "    Interface IDs: NO MATCH with image file (Device IDs match: yes; Chip version match: no).\n"},
        // An entry with a zero in it is never compared, even where the rest would match.
        {{{0x8001, 0x1077, 0, 0xFFFF}}, "B0",
         "    Interface IDs: NO MATCH with image file (Device IDs match: no; Chip version match: yes).\n"},
        {{{0x8000, 0x1077, 0xFFFF, 0xFFFF}}, "B0",
         "    Interface IDs: NO MATCH with image file (Device IDs match: no; Chip version match: yes).\n"},
        {{{0x8020, 0x1077, 0xFFFF, 0xFFFF}, {0x8001, 0x1077, a.SubSystemID, a.SubVendorID}}, "B0",
         "    Interface IDs: ***** MATCH with image file.\n"},
        {{{0x8001, 0x1077, static_cast<CNA_UINT32>(a.SubSystemID + 1), 0xFFFF}}, "B0",
         "    Interface IDs: NO MATCH with image file (Device IDs match: no; Chip version match: yes).\n"},
    };
    for (const auto& c : cases) {
        int rc = -1;
        const std::string out = capture([&] {
            rc = zrtool_match_devices_with_dev_in_flash_file(c.list.data(), static_cast<CNA_UINT32>(c.list.size()),
                                                             c.chips);
        });
        EXPECT_EQ(rc, 0);
        // Only the text before the second header belongs to port 1. The other R4V card keeps its
        // device ID 0x8020, which one of the lists names, so a match line further down could
        // otherwise pass for the one expected here.
        const size_t second = out.find(" 2. CNA: ");
        ASSERT_NE(second, std::string::npos) << out;
        EXPECT_NE(out.substr(0, second).find(c.first_port), std::string::npos) << c.chips << "\n" << out;
    }
    // A missing list is an error with code 100, unlike a list that fits no card, which gives 0.
    EXPECT_EQ(zrtool_match_devices_with_dev_in_flash_file(nullptr, 0, "B0"), 100);
}

}  // namespace
