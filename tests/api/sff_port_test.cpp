// Transceiver pages of a converged-adapter port through the API: the raw
// record with its size rules, the decoded records, and the ports that have
// none.
#include "cna/cna_sff.h"
#include "wq_support.h"

#include <cstring>
#include <filesystem>

namespace {

using namespace wqtest;

using SffPort = WqHost;

// Reads a port's transceiver pages through the raw call and the parsed call, and checks the
// status, the size written back and the bytes left in the caller's buffer. The sfp.bin file of the
// instance is the reference for the raw bytes, and deleting it stands for an empty cage. Bare
// handles of other access modes, an unknown handle and a freed library then show the refusals.
TEST_F(SffPort, RawPages) {
    const CNA_HANDLE h = open("eth1");
    const std::string pages = testsupport::read_text(instance_dir(0) + "/sfp.bin");
    ASSERT_EQ(pages.size(), 512u);

    // Larger than the 512 bytes of pages and filled with 0xEE, so cleared bytes can be told from
    // untouched ones.
    std::vector<CNA_UINT8> buf(600, 0xEE);
    CNA_SIZE size = static_cast<CNA_SIZE>(buf.size());
    ASSERT_EQ(cnaGetTransceiverDMIData(h, &size, buf.data()), 0u);
    EXPECT_EQ(size, 512);
    EXPECT_EQ(std::memcmp(buf.data(), pages.data(), 512), 0);
    EXPECT_EQ(buf[599], 0) << "the caller's whole buffer is cleared first";

    std::fill(buf.begin(), buf.end(), 0xEE);
    // The size goes in as room and comes back as need: 100 in gives status 2, 512 out and the
    // first 100 bytes.
    size = 100;
    EXPECT_EQ(cnaGetTransceiverDMIData(h, &size, buf.data()), 2u);
    EXPECT_EQ(size, 512);
    EXPECT_EQ(std::memcmp(buf.data(), pages.data(), 100), 0);
    EXPECT_EQ(buf[100], 0xEE) << "nothing past the size given";
    // A negative size counts as too small, not as a huge unsigned one.
    size = -4;
    EXPECT_EQ(cnaGetTransceiverDMIData(h, &size, buf.data()), 2u);
    EXPECT_EQ(size, 512);
    EXPECT_EQ(cnaGetTransceiverDMIData(h, nullptr, buf.data()), 1u);

    // The handle stays open, so the pages are read at each call and not kept from the open.
    std::filesystem::remove(instance_dir(0) + "/sfp.bin");
    size = 512;
    EXPECT_EQ(cnaGetTransceiverDMIData(h, &size, buf.data()), 43u) << "no transceiver";
    CNA_DMI_MEDIA media{};
    EXPECT_EQ(cnaGetParsedTransceiverDMIData(h, &media, nullptr), 43u);
}

TEST_F(SffPort, DecodedRecords) {
    const CNA_HANDLE h = open("eth1");
    CNA_DMI_MEDIA media{};
    CNA_DMI_ENVIRONMENT env{};
    ASSERT_EQ(cnaGetParsedTransceiverDMIData(h, &media, &env), 0u);
    EXPECT_STREQ(media.Vendor, "VELNOR SIM");
    EXPECT_STREQ(media.PartNumber, "SFP-10G-SR-SIM");
    EXPECT_STREQ(media.MediaType, "10G Base-SR");
    EXPECT_EQ(media.Speed, 10000u);
    EXPECT_EQ(env.TempValid, 1);
    EXPECT_FLOAT_EQ(env.Temp, 30.0f);
    EXPECT_FLOAT_EQ(env.Voltage, 3.3f);
    EXPECT_FLOAT_EQ(env.TxPower, 0.5f);
    ASSERT_EQ(cnaGetParsedTransceiverDMIData(h, nullptr, &env), 0u) << "either record may be left out";
}

TEST_F(SffPort, PortsWithoutTransceiverData) {
    struct Case {
        CNA_UINT8 mode;
        CNA_STATUS raw, parsed;
    };
    const Case cases[] = {{CNA_ACCESS_MODE_DEMO, 29, 29}, {CNA_ACCESS_MODE_MK, 29, 29}, {CNA_ACCESS_MODE_NONE, 29, 29}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        cna_port_data data{};
        data.accessMode = c.mode;
        CNA_HANDLE h = 0;
        ASSERT_EQ(cnaCreatePortHandle(&h, &data), 0u);
        CNA_UINT8 buf[512];
        CNA_SIZE size = sizeof buf;
        EXPECT_EQ(cnaGetTransceiverDMIData(h, &size, buf), c.raw);
        CNA_DMI_MEDIA media{};
        EXPECT_EQ(cnaGetParsedTransceiverDMIData(h, &media, nullptr), c.parsed);
        cnaDeleteHandle(h);
    }
    CNA_UINT8 buf[512];
    CNA_SIZE size = sizeof buf;
    // An unknown handle gives 10 only while the library is loaded. Once it is freed the answer is
    // 11, even with both records null.
    EXPECT_EQ(cnaGetTransceiverDMIData(0x7777, &size, buf), 10u);
    cnaFreeLibrary();
    EXPECT_EQ(cnaGetTransceiverDMIData(0x7777, &size, buf), 11u);
    EXPECT_EQ(cnaGetParsedTransceiverDMIData(0x7777, nullptr, nullptr), 11u);
}

}  // namespace
