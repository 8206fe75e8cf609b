// Flash update of the adapter behind a port, card reset, flash validation
// and image versions. Port arguments are 0-based port instances.
#pragma once

#include "portmodel/cnainterface.h"

// ---- update ---------------------------------------------------------------------
int image_update_images_by_instance(int instance, const char* imagePath, int reset);
// The attempt loop: the code of the last attempt run.
int image_update_images_by_instance_implementation(int instance, const char* imagePath, int reset,
                                                   CNAINTERFACE_FLASH_RESULT* result);
// One attempt.
int image_update_images_by_instance_implementation_of_imp(int instance, const char* imagePath, int reset,
                                                          CNAINTERFACE_FLASH_RESULT* result);
// Attempts from the configured text: 1 when unset or unusable, else 1..100.
int getFlashUpdateLoopsCount(const char* text, int isSet);
// One update per adapter, through its first active port; the first failing
// code, or 0.
int image_update_images_for_all_ports(const char* imagePath, int reset);
// Menu action: the update of the current port's adapter.
int image_update_images();

// ---- reset ----------------------------------------------------------------------
int image_msg_reboot_msg_implementation();
int image_display_reboot_required_msg(int instance);
int image_is_card_reset_supported(int instance);
int image_boot_info_supported(int instance);
int image_allowReset(CNA_BOOTINFO_T bootInfo);
int image_allow_reset_from_SAN(int instance);
int image_card_reset(int instance, int doReset);
// As image_card_reset; `resetDone` (when given) tells whether the card was
// actually reset, which the result alone does not.
int image_card_reset_v2(int instance, int doReset, int* resetDone);
// As image_card_reset, after a change of settings that the reset activates:
// told to end, the notice says a reboot makes them take effect.
int image_card_reset_after_settings(int instance, int doReset);

// ---- validation and versions --------------------------------------------------
int image_validate_images_by_instance_implementation(int instance, const char* imagePath);
int image_ValidateImage(const char* imagePath, int instance, unsigned char* mismatch);
int image_GetImageVersions(const char* imagePath, char* versionOut, int size);
int image_GetImageVersions_all(const char* imagePath, CNA_IMAGEVERSIONS* out);
int image_compare_flash_in_file_vs_on_adapters_versions(const char* imagePath, int instance, int interactive,
                                                         unsigned char* flag);

// ---- version display and per-image placeholders --------------------------------
int image_update_images_by_instance_viewver(const char* imagePath);
int image_update_BIOS_for_all_ports();
int image_update_FCode_for_all_ports();
int image_update_PXE_for_all_ports();
int image_update_MPI_FW_for_all_ports();
int image_update_Flash_for_all_ports();
int image_update_BIOS_by_instance(int instance);
int image_update_FCode_by_instance(int instance);
int image_update_PXE_by_instance(int instance);
int image_update_MPI_FW_by_instance(int instance);
int image_update_Flash_by_instance(int instance);
int image_update_BIOS();
int image_update_FCode();
int image_update_PXE();
int image_update_MPI_FW();
int image_update_Flash();
