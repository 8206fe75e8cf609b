// Adapter description files as they are delivered, for tests that put one
// on a host.
#pragma once

#include "cna/cna_descfile.h"

#include <string>

namespace descfile_testing {

// Enciphers description lines the way the file is delivered.
inline std::string encipher(std::string text, const std::string& key = kAdapterDescDefaultKey) {
    while (text.size() % 8) text += '\n';
    BLOWFISH_CTX ctx;
    BlowfishInit(&ctx, reinterpret_cast<const CNA_UINT8*>(key.data()), static_cast<int16_t>(key.size()));
    std::string out(text.size(), '\0');
    for (size_t i = 0; i < text.size(); i += 8)
        BlowfishEncryptBlock(&ctx, reinterpret_cast<CNA_UINT8*>(&out[i]), 0,
                             reinterpret_cast<const CNA_UINT8*>(&text[i]), 0);
    return out;
}

}  // namespace descfile_testing
