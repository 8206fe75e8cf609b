// Interface-property calls (not served on this platform), the MTU
// capabilities of a port, and the restore of a port's settings to the
// defaults kept in the shared properties file.
//
// A default's key is "host.cna.ethernet.default.linux.<setting>"; settings
// the file does not hold take their built-in defaults.
#pragma once

#include "cna/cna_port_records.h"
#include "cna/cna_types.h"

#include <cstddef>
#include <span>

typedef struct CNA_IF_PROPERTY {
    CNA_UINT32 ID;
    CNA_UINT32 reserved;
    CNA_UINT32 ValueType;
    CNA_UINT32 Value;
    char ValueStr[32];
    CNA_UINT8 Options[16];
    CNA_UINT8 OptionsCount;
    CNA_UINT8 reserved2[7];
    CNA_UINT32 NumericMin;
    CNA_UINT32 NumericMax;
} CNA_IF_PROPERTY;

typedef struct CNA_IF_PROPERTY_LIST {
    CNA_IF_PROPERTY Properties[32];
    CNA_UINT32 PropertyCount;
    CNA_UINT32 InterfaceType;
} CNA_IF_PROPERTY_LIST;

static_assert(sizeof(CNA_IF_PROPERTY) == 80);
static_assert(offsetof(CNA_IF_PROPERTY, Options) == 48);
static_assert(offsetof(CNA_IF_PROPERTY, NumericMin) == 72);
static_assert(sizeof(CNA_IF_PROPERTY_LIST) == 32 * 80 + 8);

// "Not Supported"; no library needed.
const char* cnaGetIfPropertyDescription(CNA_UINT32 interfaceType, CNA_UINT32 propertyID);
const char* cnaGetIfPropertyOptionDescription(CNA_UINT32 interfaceType, CNA_UINT32 propertyID, CNA_UINT8 option);
// 29, nothing read or written; no library needed.
CNA_STATUS cnaGetIfPropertyList(char* ifName, CNA_IF_PROPERTY_LIST* propertyList);
CNA_STATUS cnaGetDefaultIfPropertyList(CNA_UINT32 interfaceType, CNA_IF_PROPERTY_LIST* propertyList);
CNA_STATUS cnaSetIfPropertyList(char* ifName, CNA_IF_PROPERTY_LIST* propertyList);

// wq ports: 1500 or 9000; mk ports: 68 to 9600; demo ports: a cleared record.
CNA_STATUS cnaGetMTUCaps(CNA_HANDLE portHandle, CNA_PROPERTY_CAPS* caps);

// Applies every default of the port's table in order, also after a failed
// setter (each failure is logged); the result is the first failure, or 0.
// 29 for demo ports and ports neither back end serves.
CNA_STATUS cnaSetPortDefaultConfigParameters(CNA_HANDLE portHandle);

// The key of a setting's default for the port: 0, or 29 for a port that is
// neither wq nor mk (nothing written), 2 when it does not fit the buffer.
CNA_STATUS getPortDefaultConfigKey(const cna_port_data* port, const char* setting, char* key, size_t keySize);

namespace cna::defaults {

// What one row hands its setter.
struct DefaultArg {
    CNA_UINT32 value = 0;  // a flag, a code, a mask or a number
    CNA_JUMBOFRAMES_CFG jumbo{};
    CNA_WAKEONLAN_CFG wol{};
    CNA_MACADDR mac{};
    CNA_TOE_CFG toe{};
};

enum class Kind { Bool, U32, Text, None };

struct Values {
    CNA_UINT32 v[5] = {};
    char text[256] = {};
};

// One default: the settings it reads (up to five, NULL-ended), their type
// and built-in defaults, how they become the setter's argument, and the
// setter.
struct DefaultRow {
    const char* setter;
    Kind kind;
    const char* names[6];
    CNA_UINT32 defaults[5];
    const char* textDefault;
    void (*build)(const Values&, DefaultArg&);
    CNA_STATUS (*call)(CNA_HANDLE, cna_port_data*, const DefaultArg&);
};

// The rows of wq and of mk ports, in the order they are applied.
std::span<const DefaultRow> wq_rows();
std::span<const DefaultRow> mk_rows();

// Reads each row's values from the shared file (built-in defaults where
// missing), builds its argument and has `call` apply it; every row is tried.
// The first failure, or 0.
using Caller = CNA_STATUS (*)(const DefaultRow& row, CNA_HANDLE portHandle, cna_port_data* port,
                              const DefaultArg& arg, void* context);
CNA_STATUS restore(std::span<const DefaultRow> rows, CNA_HANDLE portHandle, cna_port_data* port, Caller call,
                   void* context);

}  // namespace cna::defaults
