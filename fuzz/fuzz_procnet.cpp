// The host's network files: the kernel's interface, routing and IPv6 tables,
// DHCP lease and information files, name servers, interface scripts, the
// module lister's lines, the bus texts of the driver information, and the
// kernel's PCI device list and PCI location texts the port discovery reads.
#include "fuzz_support.h"

#include "cna/cna_drivers.h"
#include "cna/cna_host.h"
#include "cna/cna_library.h"
#include "cna/cna_refresh.h"

#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    lanvora_fuzz::begin_input();
    const std::string text(reinterpret_cast<const char*>(data), size);

    for (const auto& name : cna::proc_net_dev_names(text)) {
        lanvora_fuzz::check(!name.empty() && name.size() <= 15, "names are cut to 15 characters");
        lanvora_fuzz::check(name.find('\n') == std::string::npos, "a name stays within its line");
    }
    for (const auto& [name, gw] : cna::parse_default_gateways(text))
        lanvora_fuzz::check(!name.empty() && gw.Type == 1, "gateways of named interfaces");
    const cna::Inet6Table inet6 = cna::parse_if_inet6(text);
    for (const auto& [name, list] : inet6)
        for (const auto& a : list) lanvora_fuzz::check(!name.empty() && a.Type == 2, "IPv6 entries");
    CNA_IPADDR server;
    cna::parse_dhclient_leases(text, server);
    bool found = false;
    cna::parse_dhcpcd_info(text, server, found);
    for (const auto& a : cna::parse_resolv_conf(text)) lanvora_fuzz::check(a.Type == 1 || a.Type == 2, "addresses only");
    bool dhcp = false;
    cna::parse_ifcfg_bootproto(text, dhcp);
    cna::IpLists lists;
    lists.dns = cna::parse_resolv_conf(text);
    if (auto it = inet6.find("eth1"); it != inet6.end()) lists.ipv6 = it->second;
    if (CNA_IF_IP_PROPERTIES* block = cna::assemble_ip_block(CNA_IF_IP_PROPERTIES{}, lists)) {
        CNA_IF_IP_PROPERTIES* copy = cna::copy_ip_block(block);
        lanvora_fuzz::check(copy && copy->Length == block->Length, "a whole block copies");
        if (copy) {
            lanvora_fuzz::check(copy->DNSServers == reinterpret_cast<CNA_IPADDR*>(copy + 1) + copy->IPv6AddressCount,
                                "copy's lists aim into the copy");
            cnaFreeMem(copy);
        }
        cnaFreeMem(block);
    }
    cna::module_line_matches(text, "vna4xxx", true);
    cna::module_line_matches(text, "vna2", false);
    cna::is_makers_vendor_file(text);

    const std::string c = lanvora_fuzz::c_text(data, size);
    CNA_UINT32 b = 7, d = 7, f = 7;
    if (!cnaParseBusInfoStr(c.c_str(), &b, &d, &f))
        lanvora_fuzz::check(b == 0 && d == 0 && f == 0, "a refused text gives zeros");
    // The refresh's readers: the kernel's PCI device list and the tool
    // library's PCI location text.
    WQ_UINT16 vendor = 0;
    for (bool skip : {false, true}) cna::pci_devices_line_vendor(text, 5, 0, 3, skip, vendor);
    cna::PciLocation loc;
    if (cna::parse_pci_location(c.c_str(), loc))
        lanvora_fuzz::check(loc.bus <= 0xFFFF && loc.function <= 0xFFFF, "short fields");
    cna::vpd_flash_version(text);
    cna::formatFirmwareVersion(text);
    return 0;
}
