// The transceiver page decoder over pages of any length and content.
#include "fuzz_support.h"

#include "cna/cna_sff.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace {

// True when a NUL lies within the first size bytes, so the field can be read as a C text.
bool terminated(const char* text, size_t size) { return std::memchr(text, '\0', size) != nullptr; }

// CNA_TRUE needs a status from 1 to 5 and CNA_FALSE needs status 0; a flag holding another value
// fails, whatever its status.
bool valid_group(CNA_BOOLEAN valid, CNA_UINT8 status) {
    return valid == CNA_TRUE ? status >= 1 && status <= 5 : valid == CNA_FALSE && status == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    lanvora_fuzz::begin_input();
    // An exact copy, so that any read past the bytes is caught.
    std::vector<CNA_UINT8> pages(data, data + size);

    // Left uninitialised on purpose of the checks: the decoder has to fill every field tested
    // below itself, even for an empty page.
    CNA_DMI_MEDIA media;
    sffDecodeMedia(pages.data(), pages.size(), &media);
    lanvora_fuzz::check(terminated(media.Vendor, sizeof media.Vendor) &&
                            terminated(media.MediaType, sizeof media.MediaType) &&
                            terminated(media.PartNumber, sizeof media.PartNumber) &&
                            terminated(media.Revision, sizeof media.Revision) &&
                            terminated(media.SerialNumber, sizeof media.SerialNumber),
                        "media texts end within their fields");
    lanvora_fuzz::check(media.Speed == 0 || media.Speed == 10000, "speed is one of the table's");

    // Uninitialised as well, so a group the decoder skipped would show up as a flag and status
    // that do not agree.
    CNA_DMI_ENVIRONMENT env;
    sffDecodeEnvironment(pages.data(), pages.size(), &env);
    lanvora_fuzz::check(valid_group(env.TempValid, env.TempStatus) &&
                            valid_group(env.VoltageValid, env.VoltageStatus) &&
                            valid_group(env.TxBiasValid, env.TxBiasStatus) &&
                            valid_group(env.TxPowerValid, env.TxPowerStatus) &&
                            valid_group(env.RxPowerValid, env.RxPowerStatus),
                        "every group is valid with a status, or empty");

    // The same bytes in a whole 512-byte record, as the library hands it over.
    std::vector<CNA_UINT8> record(kSfpDataSize, 0);
    // A shorter input is followed by zeros, as with 100 bytes, and a longer one is cut at the
    // record's size.
    std::memcpy(record.data(), data, size < record.size() ? size : record.size());
    // Only the memory accesses matter in this pass; the decoded values are not checked again.
    sffDecodeEnvironment(record.data(), record.size(), &env);
    return 0;
}
