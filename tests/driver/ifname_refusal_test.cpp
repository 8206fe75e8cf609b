// Every driver entry point that takes an interface name refuses a name that
// could reach another file or interface before it opens or asks anything.
#include "driver/vn_flash.h"
#include "driver/vn_npar.h"
#include "driver/vn_regs.h"
#include "driver/vn_sriov.h"
#include "driver/vntools.h"
#include "platform/platform.h"
#include "simhost_fixture.h"

#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace {

// Every other argument: pointers at one zeroed scratch area, numbers 1.
alignas(16) unsigned char g_scratch[1 << 20];

// Produces the argument for one parameter of type T at position index. Only a pointer in position
// 0 receives the name, so an entry point belongs in the table only if the interface name is its
// first parameter. A name in second place would be handed g_scratch, which reads as an empty
// string, and the bad name would never reach the check.
template <class T>
T arg(char* name, size_t index) {
    // The branches must be if constexpr. A discarded branch is not instantiated, so the cast of 1
    // never has to compile for a pointer type, nor the reinterpret_cast for an integer.
    if constexpr (std::is_pointer_v<T>) {
        // Both arms are cast to void* so that the conditional has one type before the final cast
        // to T. Pointers after the first all alias the same megabyte, so an entry point that
        // writes through one of them changes what it reads through another.
        return reinterpret_cast<T>(index == 0 ? static_cast<void*>(name) : static_cast<void*>(g_scratch));
    } else if constexpr (std::is_arithmetic_v<T> || std::is_enum_v<T>) {
        // Covers integers, bool and enums. A function taking (char*, VN_UINT32*, VN_UINT32) is
        // therefore called as f(name, g_scratch, 1).
        return static_cast<T>(1);
    } else {
        // Class types passed by value are value-initialized, so such a type needs a default
        // constructor to be usable in the table.
        return T{};
    }
}

template <class R, class... A, size_t... I>
void call_with(R (*f)(A...), char* name, std::index_sequence<I...>) {
    (void)f(arg<A>(name, I)...);
}

// Deduces the parameter list from the function pointer and generates the matching positions 0 to
// N-1. No signature has to be written out, so a changed parameter list in a driver header needs no
// edit here.
template <class R, class... A>
void call(R (*f)(A...), char* name) {
    call_with(f, name, std::index_sequence_for<A...>{});
}

// Gives functions of many different signatures one common shape, so that a single loop can drive
// them.
struct Entry {
    // Used only in failure messages, to tell which entry point misbehaved.
    const char* name;
    // The name is passed as a mutable char*, which suits entry points declared with char* as well
    // as those with const char*.
    void (*run)(char* ifname);
};

// Stringizes the function name and wraps the call in a lambda. The lambda captures nothing, which
// is what lets it convert to the plain function pointer in Entry; f is named inside the body and
// so fixed at compile time.
#define E(f) Entry{#f, [](char* n) { call(&f, n); }}

// Not listed: vn_close_handle (its argument is a handle to free),
// check_flash_lock (works on the bound chip; its name is unused) and the
// health-monitoring pair (a module setting, not a port).
const Entry kEntries[] = {
    // vntools.h
    E(vn_open_handle), E(vn_internal_get_device), E(vn_cleanup_diag_mode), E(vn_get_port_number),
    E(vn_get_link_speed), E(vn_get_duplex_settings), E(vn_get_connector_type), E(vn_get_driver_version),
    E(vn_get_active_fw_version), E(vn_get_link_status), E(vn_get_pci_location), E(vn_get_functn_id),
    E(vn_get_ip_address), E(vn_get_current_mac), E(vn_get_current_mac_str), E(vn_internal_construct_mac_address),
    E(vn_change_mac_address), E(vn_get_offload_settings_rx_chksum), E(vn_set_offload_settings_rx_chksum),
    E(vn_get_offload_settings_tx_chksum), E(vn_set_offload_settings_tx_chksum),
    E(vn_get_offload_settings_scatter_gather), E(vn_set_offload_settings_scatter_gather),
    E(vn_get_offload_settings_tso), E(vn_set_offload_settings_tso), E(vn_get_offload_settings_ufo),
    E(vn_set_offload_settings_ufo), E(vn_get_offload_settings_gso), E(vn_set_offload_settings_gso),
    E(vn_get_offload_settings_lro), E(vn_set_offload_settings_lro), E(vn_get_rx_tx_offload_settings),
    E(vn_get_lso_settings), E(vn_set_lso_settings), E(vn_get_rx_tx_pause_settings), E(vn_set_rx_tx_pause_settings),
    E(vn_get_max_jumbo_buffer), E(vn_set_max_jumbo_buffer), E(vn_get_rx_buffers), E(vn_set_rx_buffers),
    E(vn_get_tx_buffers), E(vn_set_tx_buffers), E(vn_get_mtu), E(vn_set_mtu), E(vn_get_rss_rings_count),
    E(vn_set_rss_rings_count), E(vn_read_nic_param), E(vn_write_nic_param), E(vn_showall_nic_param),
    E(vn_statistics_info), E(vn_get_nic_dcbx_statistics), E(vn_nic_test), E(vn_int_test), E(vn_ilb_test),
    E(vn_63xx_reg_test), E(vn_link_test), E(vn_led_test), E(vn_elb_test),
    // vn_flash.h
    E(vn_internal_r4v_get_flt), E(VNR4VGetFlashLayoutEntry), E(vn_get_flash_region_size),
    E(vn_internal_r4v_read_flash_region), E(vn_internal_r4v_write_flash_region), E(read_flash_to_mem),
    E(write_flash_from_mem), E(vn_r4v_get_chip_model), E(vn_r4v_get_chip_revision_bin), E(vn_r4v_get_bus_width),
    E(vn_r4v_get_brdtype), E(vn_r4v_get_brdtype_from_flash), E(vn_r4v_get_ssys_id), E(vn_r4v_get_ssys_id_flash),
    E(vn_r4v_get_efuse_id), E(vn_get_boardinfo), E(vn_get_user_area), E(vn_r4v_get_mem_clock),
    E(vn_r4v_get_crystal_freq), E(vn_r4v_get_core_clock), E(vn_r4v_get_fw_flash_version), E(vn_r4v_get_bios_version),
    E(vn_r4v_get_adapter_model), E(vn_r4v_get_serial_id), E(vn_r4v_get_partnumber), E(vn_r4v_read_flashed_mac),
    E(vn_r4v_get_camram_macaddr), E(vn_r4v_get_permanent_mac), E(vn_r4v_check_wol_mask), E(vn_r4v_check_wol_status),
    E(vn_r4v_change_wol_status), E(vn_r4v_check_pxe_status), E(vn_r4v_change_pxe_status),
    E(vn_r4v_check_parity_control_field), E(vn_r4v_change_parity_control_field), E(vn_r4v_get_beacon_state),
    E(vn_r4v_get_local_dcbx_params), E(vn_r4v_set_local_dcbx_params), E(GetVPDField), E(KestraGetVPDField),
    E(vn_get_board_info), E(vn_nic_chip_reset), E(vn_r4v_cr_test), E(vn_r4v_hw_test), E(vn_r4v_eeprom_test),
    E(vn_get_dcbx_tlv), E(vn_get_local_port_number), E(vn_get_bus_speed), E(vn_kestra_read_page_from_flash_offset),
    E(vn_kestra_read_flash_from_offset), E(vn_kestra_erase_flash_secotr), E(vn_kestra_write_flash_from_offset),
    E(vn_internal_kestra_get_flt), E(VNKestraGetFlashLayoutEntry), E(vn_kestra_read_flash_region),
    E(vn_kestra_write_flash_region), E(check_latest_fw_region), E(vn_kestra_get_fw_flash_version),
    E(vn_kestra_get_bios_version), E(vn_kestra_get_chip_revision_bin), E(vn_kestra_get_chip_model),
    E(vn_kestra_get_serial_id), E(vn_kestra_get_partnumber), E(vn_kestra_get_ssys_id_flash), E(vn_kestra_get_ssys_id),
    E(vn_kestra_get_mem_clock), E(vn_kestra_get_adapter_model), E(vn_kestra_get_permanent_mac),
    E(vn_kestra_get_camram_macaddr), E(vn_kestra_check_pxe_status), E(vn_kestra_check_wol_status),
    E(vn_kestra_change_pxe_status), E(vn_kestra_change_wol_status), E(vn_kestra_get_local_dcbx_params),
    E(vn_kestra_set_local_dcbx_params), E(vn_kestra_eeprom_test), E(vn_kestra_hw_test), E(vn_get_dcbx_tlv_v2),
    E(vn_kestra_enable_diag_mode), E(vn_kestra_open_crb_fd), E(vn_kestra_read_membar_offset), E(vn_get_serial_id),
    E(vn_get_chip_revision_bin), E(vn_get_chip_model), E(vn_get_ssys_id), E(vn_get_permanent_mac),
    E(vn_get_bios_version), E(vn_get_fw_flash_version), E(vn_get_adapter_model), E(vn_r4v_get_flt),
    E(vn_r4v_read_flash_region), E(vn_r4v_write_flash_region), E(vn_check_pxe_status), E(vn_change_pxe_status),
    E(vn_get_camram_macaddr), E(vn_get_local_dcbx_params), E(vn_set_local_dcbx_params), E(vn_cr_test), E(vn_hw_test),
    E(vn_eeprom_test), E(vn_get_mem_clock), E(vn_get_partnumber), E(vn_get_ssys_id_flash), E(vn_change_wol_status),
    E(vn_check_wol_status), E(vn_get_brdtype), E(vn_get_crystal_freq), E(vn_get_core_clock), E(vn_get_efuse_id),
    E(vn_get_bus_width), E(vn_get_brdtype_from_flash), E(vn_check_parity_control_field),
    E(vn_change_parity_control_field),
    // vn_npar.h
    E(vn_get_npar_config_lnx), E(vn_set_npar_config_lnx), E(vn_get_pci_function_config_lnx),
    E(vn_get_eswitch_config_lnx), E(vn_set_eswitch_config_lnx), E(vn_get_port_mirror_config_lnx),
    E(vn_set_port_mirror_config_lnx), E(vn_get_eswitch_glb_stats_lnx), E(vn_clear_eswitch_glb_stats_lnx),
    E(vn_get_eswitch_vport_stats_lnx), E(vn_clear_eswitch_vport_stats_lnx), E(check_velnor_interface),
    E(check_velnor_interface_for_listing), E(vn_npar_check_mgmt_function), E(vn_npar_get_pci_busid),
    E(vn_napr_get_serial_id), E(vn_npar_get_camram_macaddr), E(vn_get_npar_interface_info),
    E(vn_get_interface_version), E(vn_npar_internal_get_device), E(vn_npar_internal_get_max_func_count),
    E(vn_get_eswitch_stats_v2), E(vn_get_pci_function_config), E(vn_r4v_get_pci_function_config),
    E(vn_kestra_get_pci_function_config), E(vn_get_npar_config), E(vn_r4v_get_npar_config),
    E(vn_kestra_get_npar_config), E(vn_get_eswitch_config), E(vn_r4v_get_eswitch_config),
    E(vn_kestra_get_eswitch_config), E(vn_get_port_mirror_config), E(vn_r4v_get_port_mirror_config),
    E(vn_kestra_get_port_mirror_config), E(vn_set_npar_config), E(vn_r4v_set_npar_config), E(vn_set_eswitch_config),
    E(vn_r4v_set_eswitch_config), E(vn_set_port_mirror_config), E(vn_get_eswitch_glb_stats),
    E(vn_get_eswitch_vport_stats), E(vn_r4v_get_eswitch_vport_stats), E(vn_get_pci_function_config_v2),
    E(vn_get_npar_config_v2), E(vn_set_npar_config_v2), E(vn_get_eswitch_vport_stats_v2),
    E(vn_get_eswitch_glb_stats_v2), E(vn_get_eswitch_config_v2), E(vn_set_eswitch_config_v2),
    E(vn_generic_set_eswitch_config_v2), E(vn_r4v_read_active_npar_region_v2), E(vn_r4v_write_active_npar_region_v2),
    E(vn_generic_get_pci_function_config_v2), E(vn_generic_get_npar_config_v2), E(vn_generic_set_npar_config_v2),
    E(vn_generic_get_eswitch_config_v2), E(vn_generic_set_eswitch_config_v2_lnx),
    E(vn_generic_get_eswitch_vport_stats_v2), E(vn_generic_get_eswitch_global_stats_v2),
    E(vn_r4v_read_active_npar_region), E(vn_r4v_write_active_npar_region), E(vn_npar_get_board_info),
    E(vn_npar_get_feature_exclusivity_mask), E(vn_npar_get_feature_mask), E(vn_npar_get_func_cap_mask_array),
    E(vn_check_sriov_status),
    // vn_sriov.h
    E(vn_get_sriov_status), E(vn_change_sriov_status), E(vn_get_number_of_vfs), E(vn_read_device_pci_cnfg_space),
    E(vn_get_sriov_pf_info), E(vn_sriov_create_vfs), E(vn_get_sriov_vf_info), E(vn_get_sriov_vport_info),
    E(vn_set_sriov_vf_mac_address), E(vn_set_sriov_vf_port_vlan_id), E(vn_set_sriov_vf_bw),
    E(vn_set_sriov_vf_anti_mac_spoof_chk), E(vn_check_temperature), E(vn_get_temperature), E(vn_get_hwmon_interface),
    E(vn_get_beacon_state), E(vn_beacon_test), E(vn_r4v_beacon_test), E(vn_change_quiescent_mode),
    E(vn_get_fw_mini_dump_state), E(vn_set_fw_mini_dump_state), E(vn_get_fw_mini_dump_capture_mask),
    E(vn_set_fw_mini_dump_capture_mask), E(vn_get_fw_mini_dump), E(vn_upstream_set_dump_mode),
    E(vn_upstream_get_dump_info), E(copy_dump_from_file),
    // vn_regs.h
    E(set_tkr_interface), E(mksys_is_marlix_interface),
};

#undef E

class IfnameRefusal : public ::testing::Test {
protected:
    // The simulated host lives outside the fixture object, so a new fixture per test is not enough
    // to undo changes. Without this reset, a file written by one test would still be there in the
    // next.
    void SetUp() override { testsupport::reset_sim_host(); }
};

TEST_F(IfnameRefusal, EveryEntryPointOpensNothingForANameThatIsNoInterface) {
    // The register layer finds its transport once per process by looking at
    // every port of the host; that is no open on behalf of a name.
    ASSERT_EQ(tkr_drv_init(), 0);
    // Covers a climb to the parent, an embedded separator, the two directory names, a bare slash
    // and the empty name. The long one has 16 characters, one more than the 15 a Linux interface
    // name can hold beside its terminator, and is otherwise harmless, so it tests the length rule
    // alone.
    const char* const kBad[] = {"../x", "a/b", "abcdefghijklmnop", "..", ".", "/", ""};
    for (const char* bad : kBad) {
        for (const Entry& e : kEntries) {
            // Entry points may write into the scratch area. Clearing it before each call keeps the
            // outcome independent of the order of the table.
            std::memset(g_scratch, 0, sizeof g_scratch);
            // A fresh, writable copy for each call, since an entry point may alter the text it is
            // given. The buffer starts as zeros and strncpy stops one byte short, so the name is
            // always terminated.
            char name[64] = {};
            std::strncpy(name, bad, sizeof name - 1);
            // The counters are running totals, so only the difference across the call means
            // anything. Both snapshots sit directly around run, to keep other platform work out of
            // the comparison.
            const plat::SeamCounts before = plat::seam_counts();
            e.run(name);
            const plat::SeamCounts after = plat::seam_counts();
            // Opens and requests are compared separately: an entry point that opens nothing but
            // still sends a request with the bad name must fail too.
            EXPECT_EQ(after.opens, before.opens) << e.name << "(\"" << bad << "\") opened a file";
            EXPECT_EQ(after.requests, before.requests) << e.name << "(\"" << bad << "\") sent a request";
        }
    }
}

// These three functions take a whole path, not an interface name, so the table above cannot cover
// them. They have to recognise the bad name inside the path.
TEST_F(IfnameRefusal, MiniDumpStatusPathsOfNoInterfaceOpenNothing) {
    const char* const kBad[] = {"../../../etc", "a/b", "abcdefghijklmnop", "..", ".", ""};
    VN_INT32 status = 0;
    for (const char* bad : kBad) {
        // Tries three shapes for each name: built into a device path, on its own, and a fixed path
        // that starts under a real interface and then climbs out. With "../../../etc" the first
        // shape would resolve to /etc/device/fwdump_state.
        for (const std::string& path : {"/sys/class/net/" + std::string(bad) + "/device/fwdump_state",
                                        std::string(bad), std::string("/sys/class/net/eth1/device/../../../../etc/passwd")}) {
            const plat::SeamCounts before = plat::seam_counts();
            EXPECT_EQ(chip_reset_interface_exists(path.c_str()), 1) << path;
            EXPECT_EQ(vn_check_minidump_status_node(path.c_str()), 1) << path;
            // Only failure is required here, not a particular code.
            EXPECT_NE(vn_get_minidump_status(path.c_str(), &status), VN_STATUS_SUCCESS) << path;
            // One comparison covers all three calls above, since the snapshot was taken before the
            // first of them.
            EXPECT_EQ(plat::seam_counts().opens, before.opens) << path << " opened a file";
        }
    }
    // A device's own attribute is still opened.
    const plat::SeamCounts before = plat::seam_counts();
    // Here 0 means the path was found, the opposite of the 1 expected for the refused paths.
    // Without this case, a function that refused everything would pass the loop above.
    EXPECT_EQ(chip_reset_interface_exists("/sys/class/net/eth1/device/config"), 0);
    // Asks only for an increase, so the number of opens a lookup takes may change without breaking
    // the test.
    EXPECT_GT(plat::seam_counts().opens, before.opens);
}

// Control for the big loop. Equal counters prove a refusal only if the same counters move when a
// good name is used, so a real interface must raise both opens and requests.
TEST_F(IfnameRefusal, TheCountsSeeAGoodNameTouchTheDevice) {
    const plat::SeamCounts before = plat::seam_counts();
    VN_UINT32 family = 0, port = 0;
    char eth1[] = "eth1";
    EXPECT_EQ(vn_internal_get_device(eth1, &family), VN_STATUS_SUCCESS);
    EXPECT_EQ(vn_get_port_number(eth1, &port), VN_STATUS_SUCCESS);
    const plat::SeamCounts after = plat::seam_counts();
    EXPECT_GT(after.opens, before.opens);
    EXPECT_GT(after.requests, before.requests);
}

// Checks the effect on a file rather than the counters. The mode change would write to an
// attribute below the interface's directory, so a name that climbs out could redirect that write.
TEST_F(IfnameRefusal, QuiescentModeCannotWriteOutsideTheDevice) {
    // A file where "/sys/class/net/../../../tmp/victim/device/fw_dump" lands.
    std::filesystem::create_directories(testsupport::sim_path("tmp/victim/device"));
    // The target must really exist. If it did not, a failed open would look the same as a refusal
    // and the test would prove nothing.
    testsupport::sim_write("tmp/victim/device/fw_dump", "untouched");
    // Three steps up from /sys/class/net reach the root, so this name leads to /tmp/victim.
    char name[] = "../../../tmp/victim";
    EXPECT_NE(vn_change_quiescent_mode(name, 1), VN_STATUS_SUCCESS);
    // The return code alone is not enough, because a function could write first and report failure
    // afterwards.
    EXPECT_EQ(testsupport::sim_read("tmp/victim/device/fw_dump"), "untouched");
}

}  // namespace
