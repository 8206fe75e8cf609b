// Flash validation against an image file, the image check, and the versions
// an image file holds.
#include "update/image_update.h"
#include "image_internal.h"
#include "update/image_file.h"

#include "framework/cliret.h"
#include "framework/nutils.h"
#include "framework/tracen.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// The adapter's model text, bounded by its field.
int model_width(const NICADAPTER_ADAPTER_ENTRY* a) {
    // A model that fills its whole array has no terminator, so the traces print it with "%.*s" and
    // this width; a plain "%s" could run past the field.
    return static_cast<int>(strnlen(a->adapter.Model, sizeof a->adapter.Model));
}

bool version_text(const char* text, char* out, size_t size) {
    VT_VERSION v{};
    if (text == nullptr || nutils_getVersionFromVerString(&v, text) != 0) return false;
    std::snprintf(out, size, "%02lld.%02lld.%02lld.%02lld\n", static_cast<long long>(v.major),
                  static_cast<long long>(v.minor), static_cast<long long>(v.sub), static_cast<long long>(v.build));
    return true;
}

}  // namespace

// The file is read before the port is looked up, so an unreadable file answers 1 even when the
// instance is invalid too. Past those checks the caller gets the interface's own code unchanged.
int image_validate_images_by_instance_implementation(int instance, const char* imagePath) {
    if (imagePath == nullptr || *imagePath == '\0') {
        TRACEN_LOG(TRACEN_LEVEL_TRACE, "ERROR: parameter flashImageFile is NULL\n");
        return CLI_ERR_CLI_INV;
    }
    std::vector<uint8_t> image;
    IMAGE_FILE_ERROR why = IMAGE_FILE_ERROR::NONE;
    if (image_read_whole_file(imagePath, image, &why) != 0) {
        // The reason only picks the trace text; every read failure answers 1. The default case
        // also takes OPEN.
        switch (why) {
        case IMAGE_FILE_ERROR::SIZE:
            TRACEN_LOG(TRACEN_LEVEL_TRACE, "Error seeking end of flash image file %s\n", imagePath);
            break;
        case IMAGE_FILE_ERROR::READ:
            TRACEN_LOG(TRACEN_LEVEL_TRACE, "Error reading flash image file %s\n", imagePath);
            break;
        default:
            TRACEN_LOG(TRACEN_LEVEL_TRACE, "Error opening flash image file %s\n", imagePath);
            break;
        }
        return 1;
    }
    NICADAPTER_ADAPTER_ENTRY* adapter = image_update::adapter_of(instance);
    if (adapter == nullptr) return CLI_ERR_CLI_PORTINV;
    const int width = model_width(adapter);
    TRACEN_LOG(TRACEN_LEVEL_USER, "About to validate flash on the adapter %.*s vs. the image in the file: %s\n", width,
               adapter->adapter.Model, imagePath);
    const int rc = cnainterface_PostValidateFirmwareImage(adapter->handle, image.data(),
                                                          static_cast<CNA_UINT32>(image.size()));
    // Codes 3 and 29 get a milder message but are still returned as they are, so a caller testing
    // for 0 sees an unsupported adapter as not validated.
    if (rc == 0)
        TRACEN_LOG(TRACEN_LEVEL_USER, "Successfully validated flash on adapter %.*s.\n", width, adapter->adapter.Model);
    else if (rc == 3 || rc == 29)
        TRACEN_LOG(TRACEN_LEVEL_USER, "Validation feature not supported for this adapter %.*s.\n", width,
                   adapter->adapter.Model);
    else
        TRACEN_LOG(TRACEN_LEVEL_USER, "Failed to validate flash on adapter %.*s.\n", width, adapter->adapter.Model);
    return rc;
}

// Two answers are kept apart: the result says whether the check could be made, `mismatch` whether
// the image was turned down. `mismatch` is written only once the port and all arguments have
// passed, so after an early return it holds its old value.
int image_ValidateImage(const char* imagePath, int instance, unsigned char* mismatch) {
    NICADAPTER_ADAPTER_ENTRY* adapter = image_update::adapter_of(instance);
    if (adapter == nullptr) return CLI_ERR_CLI_NO_PORT;
    if (imagePath == nullptr || *imagePath == '\0' || mismatch == nullptr) return 1;
    *mismatch = 0;
    std::vector<uint8_t> image;
    if (image_read_whole_file(imagePath, image) != 0) return 1;
    CNA_BOOLEAN downgrade = CNA_FALSE;
    const int rc = cnainterface_ValidateFlashImage(adapter->handle, image.data(), static_cast<CNA_UINT32>(image.size()),
                                                   &downgrade);
    if (rc == 0) return 0;
    // Code 32 is a verdict on the image, not a failed check, so it becomes result 0 with
    // `mismatch` 1. Any other non-zero code becomes 1 with `mismatch` 0.
    if (rc == 32) {
        *mismatch = 1;
        return 0;
    }
    return 1;
}

int image_GetImageVersions_all(const char* imagePath, CNA_IMAGEVERSIONS* out) {
    if (out == nullptr) return 1;
    // Cleared before the file is read, so a failed read leaves zeros and no stale versions.
    std::memset(out, 0, sizeof *out);
    std::vector<uint8_t> image;
    if (image_read_whole_file(imagePath, image) != 0) return 1;
    return cnainterface_getFlashImageVersion(out, image.data(), static_cast<CNA_UINT32>(image.size()));
}

// With a null `versionOut` or a size of 0 or less the file is still read and parsed, and the
// result alone tells whether its versions could be obtained.
int image_GetImageVersions(const char* imagePath, char* versionOut, int size) {
    if (imagePath == nullptr || *imagePath == '\0') return 1;
    CNA_IMAGEVERSIONS versions;
    if (image_GetImageVersions_all(imagePath, &versions) != 0) return 1;
    if (versionOut != nullptr && size > 0) {
        // Zeroing the whole buffer and copying at most size - 1 bytes keeps the text terminated
        // even when it is cut: a 64-byte buffer takes up to 63 characters, a 1-byte buffer gets an
        // empty string.
        std::memset(versionOut, 0, static_cast<size_t>(size));
        const size_t n = strnlen(versions.ImageVersion, sizeof versions.ImageVersion);
        std::memcpy(versionOut, versions.ImageVersion, std::min(n, static_cast<size_t>(size) - 1));
    }
    return 0;
}

// A version that cannot be found on either side is traced as such and does not fail the call.
int image_compare_flash_in_file_vs_on_adapters_versions(const char* imagePath, int instance, int interactive,
                                                         unsigned char* flag) {
    (void)interactive;
    if (flag == nullptr) return CLI_ERR_CLI_INV;
    char file_version[64] = {0};
    char file_text[64] = {0};
    const bool file_known = imagePath != nullptr &&
                            image_GetImageVersions(imagePath, file_version, sizeof file_version) == 0 &&
                            version_text(file_version, file_text, sizeof file_text);
    char installed_text[64] = {0};
    bool installed_known = false;
    if (NICADAPTER_ADAPTER_ENTRY* adapter = image_update::adapter_of(instance)) {
        // One byte longer than the field and zero-filled, so a version that fills the field still
        // ends in a terminator before it is parsed.
        char flash[sizeof adapter->adapter.FlashVersion + 1] = {0};
        std::memcpy(flash, adapter->adapter.FlashVersion, sizeof adapter->adapter.FlashVersion);
        installed_known = version_text(flash, installed_text, sizeof installed_text);
    }
    if (installed_known)
        TRACEN_LOG(TRACEN_LEVEL_USER, "Installed flash version      : %s", installed_text);
    else
        TRACEN_LOG(TRACEN_LEVEL_USER, "Installed flash version      : Unable to determine.\n");
    if (file_known)
        TRACEN_LOG(TRACEN_LEVEL_USER, "To be installed flash version: %s", file_text);
    else
        TRACEN_LOG(TRACEN_LEVEL_USER, "To be installed flash version: Unable to determine.\n");
    return 0;
}
