/*
 * Declares the Blowfish cipher's initial subkey array and its four S-boxes.
 */
#pragma once
#include "cna/cna_types.h"
extern const CNA_UINT32 kBlowfishInitP[18];
extern const CNA_UINT32 kBlowfishInitS[4][256];
