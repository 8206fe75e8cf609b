// The older library's boot-code version readers.
#include "flash/vnfu_rom_older.h"

#include "flash/vnfu_rom.h"
#include "wqm_internal.h"

namespace flash::older {

namespace {

using Field = VN_UINT8 MultibootVersions::*;
using MV = MultibootVersions;

// Where one kind of image of one protocol goes, and the two lines it logs.
struct Row {
    // Code type and type together are the key; the first comes from the image, the second from the
    // caller.
    VN_UINT8 codetype;
    VN_UINT32 type;
    // Pointers to members, so that one loop can store into whichever pair of version fields the
    // row names.
    Field major, minor;
    // A format that takes the major and then the minor number; the boot line below is plain text
    // and is logged through %s.
    const char* version_line;
    const char* boot_line;
};

// A pair of code type and function ID occurs once in each of the two tables, so the order of rows
// does not matter. A new row must keep that up, because the search lets a later duplicate win.
constexpr Row kRows[] = {
    {0, 0x8000, &MV::NewPxeBootVersionMajor, &MV::NewPxeBootVersionMinor, "GetImageVersions: PxeBoot Version : %02d.%02d",
     "GetImageVersions: PXE NIC Boot"},
    {0, 0x8001, &MV::NewBiosVersionMajor, &MV::NewBiosVersionMinor, "GetImageVersions: Bios Version : %02d.%02d",
     "GetImageVersions: BIOS FC Boot"},
    {1, 0x8000, &MV::NewNicFCodeVersionMajor, &MV::NewNicFCodeVersionMinor,
     "GetImageVersions: NIC Fcode Version : %02d.%02d", "GetImageVersions: FCode NIC Boot"},
    {1, 0x8001, &MV::NewFCodeVersionMajor, &MV::NewFCodeVersionMinor, "GetImageVersions: FC Fcode Version : %02d.%02d",
     "GetImageVersions: FCode FC Boot"},
    {3, 0x8000, &MV::NewNicEfiVersionMajor, &MV::NewNicEfiVersionMinor, "GetImageVersions: PxeBoot Version : %02d.%02d",
     "GetImageVersions: EFI NIC Boot"},
    {3, 0x8001, &MV::NewEFIVersionMajor, &MV::NewEFIVersionMinor, "GetImageVersions: EFI Version : %02d.%02d",
     "GetImageVersions: EFI FC Boot"},
};

// R4V callers pass the R4V function IDs; FCode and EFI images of such a chain
// go where the NIC (0x8020) and FCoE (0x8021) forms of the Tazmir IDs put them.
constexpr Row kR4VRows[] = {
    {0, 0x8020, &MV::NewPxeBootVersionMajor, &MV::NewPxeBootVersionMinor,
     "GetR4VImageVersions: PxeBoot Version : %02d.%02d", "GetR4VImageVersions: PXE NIC Boot"},
    {0, 0x8021, &MV::NewBiosVersionMajor, &MV::NewBiosVersionMinor, "GetR4VImageVersions: FCoE Bios Version : %02d.%02d",
     "GetR4VImageVersions: BIOS FCoE Boot"},
    {0, 0x8022, &MV::NewBiosVersionMajor, &MV::NewBiosVersionMinor, "GetR4VImageVersions: UEFI Version : %02d.%02d",
     "GetR4VImageVersions: BIOS ISCSI Boot"},
    {1, 0x8000, &MV::NewNicFCodeVersionMajor, &MV::NewNicFCodeVersionMinor,
     "GetR4VImageVersions: NIC Fcode Version : %02d.%02d", "GetR4VImageVersions: FCode NIC Boot"},
    {1, 0x8020, &MV::NewNicFCodeVersionMajor, &MV::NewNicFCodeVersionMinor,
     "GetR4VImageVersions: NIC Fcode Version : %02d.%02d", "GetR4VImageVersions: FCode NIC Boot"},
    {1, 0x8001, &MV::NewFCodeVersionMajor, &MV::NewFCodeVersionMinor,
     "GetR4VImageVersions: Fcode FCoE Version : %02d.%02d", "GetR4VImageVersions: FCode FCoE Boot"},
    {1, 0x8021, &MV::NewFCodeVersionMajor, &MV::NewFCodeVersionMinor,
     "GetR4VImageVersions: Fcode FCoE Version : %02d.%02d", "GetR4VImageVersions: FCode FCoE Boot"},
    {3, 0x8000, &MV::NewNicEfiVersionMajor, &MV::NewNicEfiVersionMinor,
     "GetR4VImageVersions: PxeBoot Version : %02d.%02d", "GetR4VImageVersions: EFI NIC Boot"},
    {3, 0x8020, &MV::NewNicEfiVersionMajor, &MV::NewNicEfiVersionMinor,
     "GetR4VImageVersions: PxeBoot Version : %02d.%02d", "GetR4VImageVersions: EFI NIC Boot"},
    {3, 0x8001, &MV::NewEFIVersionMajor, &MV::NewEFIVersionMinor, "GetR4VImageVersions: EFI Version : %02d.%02d",
     "GetR4VImageVersions: EFI FCoE Boot"},
    {3, 0x8021, &MV::NewEFIVersionMajor, &MV::NewEFIVersionMinor, "GetR4VImageVersions: EFI Version : %02d.%02d",
     "GetR4VImageVersions: EFI FCoE Boot"},
};

// Everything in which the two public readers differ: their table and their log texts. The walk
// itself is shared in read_versions.
struct Reader {
    const Row* rows;
    std::size_t count;
    const char* enter;
    const char* bad_headers;
    const char* leave;
    const char* unknown;
    // A format with one argument, the type the caller passed; the other texts here are logged as
    // they stand.
    const char* bad_type;
};

// Takes the table by reference so that its length is deduced and cannot drift from the rows. The
// result keeps a pointer to the table, which therefore needs static storage, as both tables have.
template <std::size_t N>
constexpr Reader reader(const Row (&rows)[N], const char* enter, const char* bad, const char* leave,
                        const char* unknown, const char* bad_type) {
    return {rows, N, enter, bad, leave, unknown, bad_type};
}

// Walks the chain from its start and returns 0 after the image marked last, 2 for an unhandled
// code type, 3 for an image that cannot be accepted and 4 for a pair missing from the table.
// Fields stored before a failure stay, and fields without a matching image are not cleared, so the
// caller should initialise the structure.
int read_versions(const Reader& rd, Bytes chain, MultibootVersions* v, VN_UINT32 type) {
    wqmflash::log(WQM_LOG_DEBUG, "%s", rd.enter);
    int result = 0;
    std::size_t off = 0;
    for (;;) {
        // Code type 2 passes the headers here and is reported as of no known kind.
        auto im = pci_image_at(chain, off, RomLib::Newer);
        // A chain that ends without an image marked last comes out here too, with 3, even if the
        // images before it were read well.
        if (!im) {
            wqmflash::log(WQM_LOG_DEBUG, "%s", rd.bad_headers);
            result = 3;
            break;
        }
        const VN_UINT8 code = im->data.codetype;
        // The look-up above lets through 0 to 3, so in practice this catches code type 2.
        if (code != 0 && code != 1 && code != 3) {
            wqmflash::log(WQM_LOG_DEBUG, "%s", rd.unknown);
            result = 2;
            break;
        }
        const Row* row = nullptr;
        for (std::size_t k = 0; k < rd.count; ++k)
            if (rd.rows[k].codetype == code && rd.rows[k].type == type) row = &rd.rows[k];
        // Depends on the image as well as the type: with the second table, type 0x8022 has a row
        // for code type 0 but none for 1 or 3, so an FCode image in that chain ends the walk with
        // 4.
        if (!row) {
            wqmflash::log(WQM_LOG_DEBUG, rd.bad_type, type);
            result = 4;
            break;
        }
        // Without an output structure the chain is still checked and its versions logged.
        if (v) {
            // The arrow binds tighter than the member pointer operator, so the row's field is
            // picked first and then applied to v. Revision bytes 05 02 store major 2 and minor 5.
            // A later image of the same kind overwrites an earlier one.
            v->*row->major = im->data.revisionlevel[1];
            v->*row->minor = im->data.revisionlevel[0];
        }
        wqmflash::log(WQM_LOG_DEBUG, row->version_line, im->data.revisionlevel[1], im->data.revisionlevel[0]);
        wqmflash::log(WQM_LOG_DEBUG, "%s", row->boot_line);
        // Tested before moving on, since the bytes behind the last image need not be another
        // image. The step cannot be zero, as pci_image_at refuses such a length, so the loop ends.
        if (im->last()) break;
        off += im->length();
    }
    // Logged after failures as well, so the returned number and not this line tells the outcome.
    wqmflash::log(WQM_LOG_DEBUG, "%s", rd.leave);
    return result;
}

}  // namespace

// Has rows for the types 0x8000 and 0x8001; with any other type the first readable image of a
// known kind gives 4.
int GetImageVersions(Bytes chain, MultibootVersions* versions, VN_UINT32 type) {
    static constexpr Reader rd = reader(kRows, "GetImageVersions: GetImageVersions ENTER",
                                        "GetImageVersions: GetHeaderAndData FALSE",
                                        "GetImageVersions: GetImageVersions LEAVE Successful.",
                                        "GetImageVersions: Unknown Image", "GetImageVersions: Invalid BOOTCODE Type %04X");
    return read_versions(rd, chain, versions, type);
}

// Takes the types 0x8020 to 0x8022 for code type 0 images. With 0x8021 such an image fills the
// NewBios fields, an FCode image the NewFCode fields and an EFI image the NewEFI fields. Type
// 0x8000 has no row for code type 0 here and gives 4 on such an image.
int GetR4VImageVersions(Bytes chain, MultibootVersions* versions, VN_UINT32 type) {
    static constexpr Reader rd = reader(kR4VRows, "GetR4VImageVersions: Enter",
                                        "GetR4VImageVersions: GetHeaderAndData failed!",
                                        "GetR4VImageVersions: GetR4VImageVersions OK.",
                                        "GetR4VImageVersions: Unknown Image",
                                        "GetR4VImageVersions: Invalid BOOTCODE Type %04X");
    return read_versions(rd, chain, versions, type);
}

}  // namespace flash::older
