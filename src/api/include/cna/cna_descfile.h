// Adapter descriptions from the enciphered "adapters.properties" file, and
// the block cipher it is stored with.
#pragma once

#include "cna/cna_types.h"

#include <string>

typedef struct BLOWFISH_CTX {
    CNA_UINT32 P[18];
    CNA_UINT32 S[4][256];
} BLOWFISH_CTX;
static_assert(sizeof(BLOWFISH_CTX) == 4 * (18 + 4 * 256));

// The largest description file: whole 8-byte blocks whose byte count still
// fits the cipher's signed 16-bit counts.
inline constexpr unsigned kAdapterDescMaxFileSize = 32760;
inline constexpr const char* kAdapterDescFileName = "adapters.properties";
inline constexpr const char* kAdapterDescDefaultKey = "Vemrax58PinBul:strovick.hamblethon";

// Key schedule over `keyLen` key bytes, used cyclically; an empty key is
// refused (0) and leaves the context unchanged. Returns 1.
int BlowfishInit(BLOWFISH_CTX* ctx, const CNA_UINT8* key, int16_t keyLen);
void BlowfishEncrypt(const BLOWFISH_CTX* ctx, CNA_UINT32* xl, CNA_UINT32* xr);
void BlowfishDecrypt(const BLOWFISH_CTX* ctx, CNA_UINT32* xl, CNA_UINT32* xr);
// One 8-byte block, halves most significant byte first.
void BlowfishEncryptBlock(const BLOWFISH_CTX* ctx, CNA_UINT8* out, int16_t outOffset, const CNA_UINT8* in,
                          int16_t inOffset);
void BlowfishDecryptBlock(const BLOWFISH_CTX* ctx, CNA_UINT8* out, int16_t outOffset, const CNA_UINT8* in,
                          int16_t inOffset);
// Every whole block of `size` bytes; returns the bytes processed, 0 for a
// negative size.
int16_t BlowfishEncryptBuffer(const BLOWFISH_CTX* ctx, CNA_UINT8* outbuf, const CNA_UINT8* inbuf, int16_t size);
int16_t BlowfishDecryptBuffer(const BLOWFISH_CTX* ctx, CNA_UINT8* outbuf, const CNA_UINT8* inbuf, int16_t size);

// The key setting (default kAdapterDescDefaultKey). An empty text restores
// the default.
void cnaSetAdapterDescriptionKey(const char* key);
std::string cnaGetAdapterDescriptionKey();

int cnaGetInterfaceDescription(CNA_UINT16 subVendorID, CNA_UINT16 subSystemID, CNA_UINT16 deviceID,
                               char* description, CNA_SIZE descriptionSize);
int cnaGetInterfaceDescription2(const char* fname, CNA_UINT16 subVendorID, CNA_UINT16 subSystemID,
                                CNA_UINT16 deviceID, char* description, CNA_SIZE descriptionSize);
int get_property_file_size(const char* fName, unsigned int* glob_imageBufferSize);
int get_adapter_description(const char* buff, size_t buff_size, const char* srch, size_t srchLen,
                            char* description, size_t descriptionSize);
