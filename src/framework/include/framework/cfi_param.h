// Same as cfi_params.h (the global parameter table).
#pragma once

#include "framework/cfi_params.h"
