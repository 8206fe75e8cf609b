// Line input, pauses and the interactive-mode tests, as handlers use them.
#pragma once

#include "framework/cfi_menu.h"
#include "framework/cfi_params.h"
