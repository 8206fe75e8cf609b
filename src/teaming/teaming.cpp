// Team and VLAN state as start-up sees it. The adapter-management API gives
// no teaming settings and no VLAN/teaming driver information on this
// platform, so 802.3ad teams over the adapters stay disallowed.
#include "teaming/teaming.h"

namespace {
bool g_8023adChecked = false;
int g_8023adAnswer = 0;
}  // namespace

int TEAMS_isSupported_b8023adOverCNA(int force) {
    if (g_8023adChecked && force == 0) return g_8023adAnswer;
    // The teaming settings cannot be read: the answer keeps its value.
    g_8023adChecked = true;
    return g_8023adAnswer;
}
