// Status texts and the tables that carry foreign results into CNA_STATUS.
#include "cna/cna_status.h"

#include <iterator>

namespace {

// Turns status codes into English texts and folds two foreign code spaces, tool-library status and
// option-ROM update results, into CNA_STATUS. A text is found by using the code as an index, so
// the order of the text table is part of its meaning. Foreign codes go through tables of inclusive
// ranges scanned by one shared template, and a code that no row covers becomes the system error.
// All data here is constant, so the functions keep no state and need no order of calls.
constexpr const char* kUndefined = "Undefined error";

// Indexed by code; 69 and 70 have no text of their own.
constexpr const char* kStatusText[] = {
    "No Error",
    "Function parameter check failed, ie: null target pointer",
    "Data is too large to fit into supplied buffer.",
    "Function is not supported by the Operation System",
    "Function not available for a non-velnor port",
    "The requested object was not found",
    "Multiple objects match a request for a single object",
    "Function does not apply to the specified interface",
    "Function does not apply to the type of the specified ethernet port.",
    "Function parameter is out of specified range",
    "No open object found with matching handle",
    "Library must be Loaded before any other functions are called",
    "User or process does not have rights to open file, or invalid path",
    "Memory Allocation Error",
    "System call failed",
    "Link must be UP for operation to succeed",
    "Atomic operation may not be interrupted prior to completion or failure",
    "Device or Component is performing a mutually exclusive operation at this time",
    "Out of system or API resources such as file or adapter handles",
    "Object is not available for retrieval at this time",
    "Parameters in a configuration structure conflict with each other",
    "Error gaining or releasing mutex",
    "Windows COM error",
    "Error connecting to WMI or CIM based mgmt interface",
    "Error retrieving WMI or CIM attribute from system",
    "DEMO Mode: property not found in DEMO file",
    "Error reading from flash on device",
    "Error writing to flash on device",
    "Invalid or unexpected data found in flash",
    "Function is not supported by this hardware/driver/api stack",
    "GetAdapterPorts returned partial results",
    "Required driver is not installed on system",
    "The flash update image does not match the adapter",
    "The flash update image is corrupt",
    "No current TLV configuration found, DCBX disabled",
    "Unable to find and execute file vnnic.exe",
    "Unable to read a vnnic -wparam value",
    "Unable to write a vnnic -wparam value",
    "Error retrieving FCoE Data",
    "Error Finding/Reading a Windows Registry Key",
    "PCI error",
    "VNTools library returned an error",
    "vnvtapi library returned an error",
    "Transceiver(SFP) is not installed on this port or unable to communicate to this transceiver.",
    "Subsystem timeout (Driver/FW/HW)",
    "NPAR Mgmt port not found",
    "Chip Reset (or chip reset recovery) failed",
    "Error parsing PCI Vital Product Data",
    "Invalid MAC Address",
    "Generic FlashLoad failure - see logs",
    "No Error - but reboot required to complete",
    "Unknown Adapter ChipID, operation cancelled",
    "The flash update image ILT Signature does not match the adapter",
    "The flash update image BIOS data signature is corrupt",
    "The flash update image Card Type List is missing",
    "Error writing to pegtune flash on device",
    "Adapter flash updated, but not activated",
    "BLANK_VPD",
    "VPD Code not found in Vital Product Data",
    "VPD Region checksum error",
    "Error reading Flash Layout Table from device",
    "Error writing to boot code flash region on device",
    "Error writing to crb init flash region on device",
    "Error writing to nic boot code flash region on device",
    "Error writing to iscsi boot code flash region on device",
    "Error writing to fcoe boot code flash region on device",
    "Error writing to firmware flash region on device",
    "The flash update image ILT is corrupt or not recognized",
    "The adapter chip version does not match the flash update image",
    kUndefined,
    kUndefined,
    "Reboot the system and re-attempt the same command to complete",
    "Error writing to minidump template flash region on device",
    "Error writing to reset sequence region on device",
    "Validation of Adapter ROM against Flash Image File failed",
    "Failure Reading Adapter Flash Region",
    "Invalid preferred primary adapter selected",
};
// Ties the table length to the highest status code, here 76, so that adding a code without its
// text stops the build. Only the count is checked: a text inserted in the wrong place still
// compiles and shifts the meaning of the entries after it.
static_assert(std::size(kStatusText) == CNA_STATUS_LAST + 1);

// Both ends belong to the range, so a single code has first equal to last: {39, 39, 40} turns 39
// into 40, while {40, 45, 41} turns six codes into 41.
struct RangeMap {
    long first;
    long last;
    CNA_STATUS status;  // kSame: the code itself
};
// Lets one row carry a whole block of codes over unchanged, as 0 to 38 do in the tool-library
// table. The value lies far beyond the last status, so it cannot collide with a real result in a
// row.
constexpr CNA_STATUS kSame = 0xFFFFFFFFu;

// Tool-library status; anything not listed is a system failure (14).
constexpr RangeMap kVNStatusMap[] = {
    {0, 38, kSame},
    {39, 39, 40},
    {40, 45, 41},
    {46, 46, 14},
    {47, 50, 41},
    {51, 59, 14},
    {60, 60, 70},
};

// Option-ROM update results; anything not listed is a system failure (14).
constexpr RangeMap kSCFXMap[] = {
    {0, 0, 0},       {24, 24, 0},     {28, 28, 0},     {1, 4, 12},      {5, 6, 33},
    {10, 10, 33},    {13, 15, 33},    {22, 23, 33},    {25, 27, 33},    {29, 33, 33},
    {7, 7, 8},       {9, 9, 8},       {11, 12, 32},    {450, 451, 32},  {16, 16, 29},
    {19, 20, 29},    {120, 122, 29},  {124, 124, 29},  {21, 21, 3},     {34, 34, 27},
    {35, 39, 28},    {60, 65, 28},    {160, 166, 28},  {452, 453, 28},
};

// Taking the table by reference lets N be deduced, so the scan covers exactly the rows present and
// a new row needs no count changed.
template <size_t N>
CNA_STATUS map_range(const RangeMap (&table)[N], long code) {
    // The first matching row wins. The ranges within each table do not overlap, so rows may be
    // grouped by result instead of sorted; an overlapping row added later would make their order
    // matter.
    for (const RangeMap& row : table)
        if (code >= row.first && code <= row.last) return row.status == kSame ? static_cast<CNA_STATUS>(code) : row.status;
    // Gaps, negative codes and values past the last range end here: option-ROM results 8 and 123
    // are in no row.
    return CNA_STATUS_SYSTEM_ERROR;
}

}  // namespace

// The returned pointer refers to static text, so it stays valid for the whole run and must not be
// freed.
const char* cnaGetStatusDescription(CNA_STATUS ret) {
    // The bound comes from the table itself, so codes from 77 up get the fallback text instead of
    // reading past the end.
    return ret < std::size(kStatusText) ? kStatusText[ret] : kUndefined;
}

// For example, 5 stays 5, 47 becomes 41, and 60 becomes 70, whose text is the undefined one.
CNA_STATUS cnaVNStatusToCNAStatus(CNA_UINT32 vnStatus) { return map_range(kVNStatusMap, static_cast<long>(vnStatus)); }

// Several nonzero results count as success here: 24 and 28 give 0 just as 0 does, while 25 between
// them gives 33.
CNA_STATUS cnaConvertSCFXToStatus(int errorCode) { return map_range(kSCFXMap, errorCode); }
