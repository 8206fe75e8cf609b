// Flash-update wrappers: what the user reads, the result code and the
// outcome record for each API answer; board configuration and mini-dump.
#include "gateway_support.h"

#include "testsupport.h"

#include <cstring>

namespace {

// Answer of the fake load and board calls. They read it when called, so a test can change it after
// they are installed.
CNA_STATUS g_status = 0;


// Status 46 prints this even in silent mode, unlike the success lines.
const char* kNote =
    "\nNOTE: Unable to activate the flash update image automatically, a reboot is required to activate this flash "
    "update.\n\n";

// Installs fakes for the V3 and V2 loads only; tests of other calls put in their own.
class Flash : public GatewayTest {
protected:
    void SetUp() override {
        GatewayTest::SetUp();
        g_status = 0;
        // The mode outlives a test, and some tests here leave it at 1, which would empty the
        // expected output of the next.
        cfi_runMode().xmltoolsSilent = 0;
        calls().loadFlashImageV3 = [](CNA_HANDLE, CNA_UINT8*, CNA_BOOLEAN, CNA_BOOLEAN, CNA_BOOLEAN,
                                      CNA_LOADFLASH_UPDATE_HANDLER) { return g_status; };
        calls().loadFlashImageV2 = [](CNA_HANDLE, CNA_UINT8*, CNA_BOOLEAN, CNA_LOADFLASH_UPDATE_HANDLER) {
            return g_status;
        };
    }
};

// Three kinds of answer are told apart. Status 46 counts as success: rc 0, the note, and the
// record {0, 1, 1} whether or not a reset was asked for. Status 33 is passed on as it is. Status
// 14 becomes the general code 102. A plain success depends on the reset argument: {0, 0, 1} with
// it, {0, 1, 0} without.
TEST_F(Flash, OutcomeTable) {
    const struct {
        const char* what;
        CNA_STATUS status;
        CNA_BOOLEAN reset;
        int silent;
        std::string printed;
        int rc;
        CNAINTERFACE_FLASH_RESULT record;
    } cases[] = {
        {"success with reset", 0, 1, 0,
         "Successfully updated flash (Boot & Firmware images).\nSuccessfully reset card.\n", 0, {0, 0, 1}},
        {"success without reset", 0, 0, 0, "Successfully updated flash (Boot & Firmware images).\n", 0, {0, 1, 0}},
        {"reset after the update failed", 46, 1, 0, kNote, 0, {0, 1, 1}},
        {"corrupt image", 33, 1, 0, "The flash update image is corrupt\n", 33, {1, 0, 0}},
        {"other failure", 14, 1, 0, "", 102, {1, 0, 0}},
        {"silent success", 0, 1, 1, "", 0, {0, 0, 1}},
        {"silent reboot note", 46, 0, 1, kNote, 0, {0, 1, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        g_status = c.status;
        cfi_runMode().xmltoolsSilent = static_cast<unsigned>(c.silent);
        CNAINTERFACE_FLASH_RESULT record;
        // Filled with 0x5A so that a field the wrapper forgets to set cannot pass as 0 or 1.
        std::memset(&record, 0x5A, sizeof record);
        int rc = -1;
        const std::string out = output_of(
            [&] { rc = cnainterface_loadFlashImageV3(1, nullptr, c.reset, 0, 0, nullptr, &record); });
        EXPECT_EQ(rc, c.rc);
        EXPECT_EQ(record.failed, c.record.failed);
        EXPECT_EQ(record.reboot_required, c.record.reboot_required);
        EXPECT_EQ(record.reset_attempted, c.record.reset_attempted);
        // Here it is enough that something was printed; the text in the table row is not compared.
        if (c.status == 33) {
            // The flash status message of the return-code catalogue.
            EXPECT_FALSE(out.empty());
        } else {
            EXPECT_EQ(out, c.printed);
        }
        // The same without a record.
        EXPECT_EQ(cnainterface_loadFlashImageV2(1, nullptr, c.reset, nullptr, nullptr), c.rc);
    }
}

// Silent mode does not lose the lines: they move to the trace with a "Debug: " prefix. As no reset
// is asked for, the trace says so, and a null record is accepted.
TEST_F(Flash, SuccessTracesAndSilentLinesGoToTheTrace) {
    show_traces();
    cfi_runMode().xmltoolsSilent = 1;
    const std::string out =
        output_of([] { EXPECT_EQ(cnainterface_loadFlashImageV3(1, nullptr, 0, 0, 0, nullptr, nullptr), 0); });
    testsupport::expect_in_order(out, {"Debug: Successfully updated flash. returncode=CNA_STATUS_SUCCESS\n",
                                       "Debug: Successfully updated flash (Boot & Firmware images).\n",
                                       "Debug: (Card reset not performed.)\n"});
}

// This older call has no record to fill, so 46 still prints the note and returns 0, while 32 comes
// back unchanged and without text.
TEST_F(Flash, FileUpdateWithoutMessagesTurns46IntoTheNote) {
    calls().loadFlashImage = [](CNA_HANDLE, CNA_UINT8*, CNA_UINT32) { return g_status; };
    g_status = 46;
    int rc = -1;
    EXPECT_EQ(output_of([&] { rc = cnainterface_loadFlashImage(1, nullptr, 0); }), kNote);
    EXPECT_EQ(rc, 0);
    g_status = 32;
    EXPECT_EQ(output_of([&] { rc = cnainterface_loadFlashImage(1, nullptr, 0); }), "");
    EXPECT_EQ(rc, 32);
}

TEST_F(Flash, BoardConfiguration) {
    calls().updateBoardConfig = [](CNA_HANDLE, CNA_UINT8*) { return g_status; };
    calls().replaceBoardConfig = [](CNA_HANDLE, CNA_UINT8*) { return g_status; };
    // Only 29 and 14 print something. 29, 33 and 26 keep their numbers; 14 is mapped to 102.
    const struct {
        CNA_STATUS status;
        std::string printed;
        int rc;
    } cases[] = {
        {0, "", 0},
        {29, "     Function is not supported by this hardware/driver/api stack\n", 29},
        {33, "", 33},
        {26, "", 26},
        {14, "", 102},  // its text is printed, checked below
    };
    for (const auto& c : cases) {
        g_status = c.status;
        // Both wrappers share one signature and must answer alike, so each status runs through the
        // two of them.
        for (auto fn : {cnainterface_updateBoardConfig, cnainterface_replaceBoardConfig}) {
            int rc = -1;
            const std::string out = output_of([&] { rc = fn(1, nullptr); });
            EXPECT_EQ(rc, c.rc) << c.status;
            // Searching back from position 0 is a test for the start of the text: the message has
            // to begin with five spaces.
            if (c.status == 14)
                EXPECT_EQ(out.rfind("     ", 0), 0u) << out;
            else
                EXPECT_EQ(out, c.printed) << c.status;
        }
    }
    // Traces come on only after the table, whose exact comparisons would otherwise see trace lines
    // too. The status is set back because the last case left 14 behind, and the trace is expected
    // to show result 0.
    show_traces();
    g_status = 0;
    CNA_UINT8 path[] = "board.cfg";
    const std::string out = output_of([&] { cnainterface_updateBoardConfig(0x1234, path); });
    testsupport::expect_in_order(out, {"About to call cnaUpdateBoardConfig() function with handle: 0x1234; "
                                       "filePath=\"board.cfg\" \n",
                                       "cnaUpdateBoardConfig() function returned result=0 (0x0)\n"});
}

// The arguments are traced twice, before and after the call, since the API may change what the
// pointers lead to; null pointers must be shown as NULL and not followed.
TEST_F(Flash, MiniDumpTracesItsArgumentsBeforeAndAfter) {
    // The size is written only when a pointer was given, because the first call below passes null
    // for it.
    calls().getetFirmwareDump = [](CNA_HANDLE, CNA_INT8*, CNA_UINT64* size, CNA_UINT64*, CNA_UINT64*) {
        if (size) *size = 4096;
        return CNA_STATUS{0};
    };
    show_traces();
    CNA_INT8 file[] = "dump.bin";
    std::string out = output_of([&] { EXPECT_EQ(cnainterface_getetFirmwareDump(9, file, nullptr, nullptr, nullptr), 0); });
    testsupport::expect_in_order(
        out, {"Passing to cnaGetFirmwareDump: portHandle = 9; minidump_file = dump.bin \n", "    dumpSize = NULL\n",
              "    dumpType = NULL\n", "    reserved = NULL\n",
              "After calling cnaGetFirmwareDump: portHandle = 9; minidump_file = dump.bin \n", "    dumpSize = NULL\n",
              "    dumpType = NULL\n", "    reserved = NULL\n"});
    // The order tells the two dumpSize lines apart: 0 before "After calling", 4096 after it.
    CNA_UINT64 size = 0, type = 2, reserved = 0;
    out = output_of([&] { cnainterface_getetFirmwareDump(9, file, &size, &type, &reserved); });
    testsupport::expect_in_order(out, {"    dumpSize = 0\n", "    dumpType = 2\n", "After calling",
                                       "    dumpSize = 4096\n"});
}

}  // namespace
