// The version held in an image file, and the per-image updates that exist
// only as announcements.
#include "update/image_update.h"
#include "image_internal.h"

#include "framework/cfi_menu.h"
#include "framework/cfi_params.h"
#include "framework/cliret.h"
#include "framework/tracen.h"
#include "portmodel/nicadapter.h"
#include "portmodel/port_walk.h"
#include "portmodel/portmodel.h"

namespace {

// One row per image: its banner, or two where the family decides.
struct IMAGE_PLACEHOLDER_ROW {
    // Used as a printf format with one long long argument, so a banner must hold exactly one
    // "%lld"; the same goes for the second banner.
    const char* banner;
    const char* tazmir_banner;  // null: the same banner for every family
};

constexpr IMAGE_PLACEHOLDER_ROW kBIOS{"=== Updating BIOS for %lld. CNA Port Index ===\n", nullptr};
constexpr IMAGE_PLACEHOLDER_ROW kFCode{"=== Updating FCode for %lld. CNA Port Index ===\n", nullptr};
constexpr IMAGE_PLACEHOLDER_ROW kPXE{"=== Updating PXE for %lld. CNA Port Index ===\n", nullptr};
// The one row with two banners: a port for which nicadapter_isTazmir holds is announced as "MPI
// FW", the others as "Active FW".
constexpr IMAGE_PLACEHOLDER_ROW kMPI_FW{"=== Updating Active FW for %lld. CNA Port Index ===\n",
                                        "=== Updating MPI FW for %lld. CNA Port Index ===\n"};
constexpr IMAGE_PLACEHOLDER_ROW kFlash{"=== Updating Flash for %lld. CNA Port Index ===\n", nullptr};

// This system holds no per-image update: the command must not report success.
int placeholder(int instance) {
    (void)instance;
    PORT_DCB_NotImplementedYet();
    return CLI_ERR_CLI_FN_NOT_IMPLEMENTED;
}

// Announces each port the walk visits, then runs the placeholder for it. If the walk visits no
// port, the result stays 0.
int for_all_ports(const IMAGE_PLACEHOLDER_ROW& row) {
    int result = 0;
    nicadapter_each_port([&](int instance) {
        const char* banner = row.tazmir_banner != nullptr && nicadapter_isTazmir(instance) ? row.tazmir_banner
                                                                                            : row.banner;
        // Instances count from 0 and the banner from 1, so instance 0 is shown as port 1. The cast
        // matches the "%lld" in the banner.
        TRACEN_LOG(TRACEN_LEVEL_USER, banner, static_cast<long long>(instance) + 1);
        const int rc = placeholder(instance);
        // Keeps the first non-zero code without ending the walk, so later ports are still
        // announced.
        if (result == 0) result = rc;
    });
    return result;
}

// Unlike the all-ports form it prints no banner, and it answers 1 before reaching the placeholder
// when no adapter is detected or the current instance has none.
int on_current() {
    const int instance = nicadapter_get_current_instance();
    if (!nicadapter_CNAS_detected() || image_update::adapter_of(instance) == nullptr) return 1;
    const int rc = placeholder(instance);
    // The code is taken before the pause, so waiting for the user cannot change the result.
    if (cfi_checkPause() == 0 && checkInteractiveController_2() != 1) cfi_ui_pause(nullptr);
    return rc;
}

}  // namespace

// Works on the file alone and needs no adapter.
int image_update_images_by_instance_viewver(const char* imagePath) {
    if (imagePath == nullptr || *imagePath == '\0') return CLI_ERR_CLI_INV;
    char version[64] = {0};
    if (image_GetImageVersions(imagePath, version, sizeof version) != 0) {
        TRACEN_LOG(TRACEN_LEVEL_ERROR, "Unable to determine Flash Image Version for file: %s\n", imagePath);
        return 1;
    }
    TRACEN_LOG(TRACEN_LEVEL_USER, "File                : %s\n", imagePath);
    // This is the text as stored in the image, not the padded form version_text builds, so the
    // newline is added here.
    TRACEN_LOG(TRACEN_LEVEL_USER, "Flash Image Version : %s\n", version);
    return 0;
}

// The row changes only the banner; all five share the same walk and result.
int image_update_BIOS_for_all_ports() { return for_all_ports(kBIOS); }
int image_update_FCode_for_all_ports() { return for_all_ports(kFCode); }
int image_update_PXE_for_all_ports() { return for_all_ports(kPXE); }
int image_update_MPI_FW_for_all_ports() { return for_all_ports(kMPI_FW); }
int image_update_Flash_for_all_ports() { return for_all_ports(kFlash); }
// These neither check the instance nor print a banner; any instance gets the not-implemented code.
int image_update_BIOS_by_instance(int instance) { return placeholder(instance); }
int image_update_FCode_by_instance(int instance) { return placeholder(instance); }
int image_update_PXE_by_instance(int instance) { return placeholder(instance); }
int image_update_MPI_FW_by_instance(int instance) { return placeholder(instance); }
int image_update_Flash_by_instance(int instance) { return placeholder(instance); }
// The menu actions all behave alike, since on_current is not told which image was chosen.
int image_update_BIOS() { return on_current(); }
int image_update_FCode() { return on_current(); }
int image_update_PXE() { return on_current(); }
int image_update_MPI_FW() { return on_current(); }
int image_update_Flash() { return on_current(); }
