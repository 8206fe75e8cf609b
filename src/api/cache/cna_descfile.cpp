// Adapter descriptions from "adapters.properties": Blowfish-ECB ciphertext
// of "0xSSSS,0xVVVV,CHXDDDD,description" lines.
#include "cna/cna_descfile.h"
#include "cna/cna_log.h"
#include "cna/cna_read_once.h"
#include "cna/cna_util.h"

#include "blowfish_tables.h"

#include "driver/vn_text.h"
#include "platform/device_path.h"
#include "platform/platform.h"

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

// The subkey array P has two entries more than there are rounds, 18 in all; the last two to be
// used are mixed in after the rounds.
constexpr int kRounds = 16;

// Guards gAdapterDescKey, which the setter and the getter below may reach from different threads.
std::mutex gKeyMutex;
std::string gAdapterDescKey = kAdapterDescDefaultKey;

// The round function: the four bytes of x, highest first, each pick an entry of their own S box.
// The entries are joined by add, xor, add, in that order; the additions wrap at 32 bits, as the
// cipher requires.
CNA_UINT32 F(const BLOWFISH_CTX* ctx, CNA_UINT32 x) {
    CNA_UINT32 h = ctx->S[0][x >> 24] + ctx->S[1][x >> 16 & 0xFF];
    return (h ^ ctx->S[2][x >> 8 & 0xFF]) + ctx->S[3][x & 0xFF];
}

// Blowfish reads its halves with the highest byte first, whatever the byte order of the machine:
// the bytes 01 02 03 04 give 0x01020304. The casts come before the shifts so that a high first
// byte is not shifted into the sign of an int.
CNA_UINT32 load_be(const CNA_UINT8* p) {
    return static_cast<CNA_UINT32>(p[0]) << 24 | static_cast<CNA_UINT32>(p[1]) << 16 |
           static_cast<CNA_UINT32>(p[2]) << 8 | p[3];
}

void store_be(CNA_UINT8* p, CNA_UINT32 v) {
    p[0] = static_cast<CNA_UINT8>(v >> 24);
    p[1] = static_cast<CNA_UINT8>(v >> 16);
    p[2] = static_cast<CNA_UINT8>(v >> 8);
    p[3] = static_cast<CNA_UINT8>(v);
}

using BlockFn = void (*)(const BLOWFISH_CTX*, CNA_UINT32*, CNA_UINT32*);

// Both halves are loaded before anything is stored, so `in` and `out` may be the same block.
void crypt_block(BlockFn fn, const BLOWFISH_CTX* ctx, CNA_UINT8* out, const CNA_UINT8* in) {
    CNA_UINT32 l = load_be(in), r = load_be(in + 4);
    fn(ctx, &l, &r);
    store_be(out, l);
    store_be(out + 4, r);
}

// Handles whole blocks of 8 bytes, each by itself, and returns the number of bytes done. A size of
// 20 gives 16, and the last 4 bytes of `out` are not written. Below 8 bytes, or with a null
// pointer, it returns 0.
int16_t crypt_buffer(BlockFn fn, const BLOWFISH_CTX* ctx, CNA_UINT8* out, const CNA_UINT8* in, int16_t size) {
    if (!ctx || !out || !in || size < 8) return 0;
    int16_t done = 0;
    for (; done + 8 <= size; done = static_cast<int16_t>(done + 8)) crypt_block(fn, ctx, out + done, in + done);
    return done;
}

// Directory of the running program, "" when its link cannot be read.
std::string program_dir() {
    // The result is the full path of the description file beside the program, not just the
    // directory: "/usr/bin/tool" gives "/usr/bin/" and the file name. The second link is tried
    // only when the first cannot be read.
    std::string target;
    int pid = plat::pid();
    if (plat::read_link("/proc/" + std::to_string(pid) + "/exe", target) < 0 &&
        plat::read_link("/proc/" + std::to_string(pid) + "/file", target) < 0)
        return "";
    CNA_LOG_DEBUG("cnaGetInterfaceDescription() readlink() filepath=[%s]", target.c_str());
    size_t slash = target.rfind('/');
    target = slash == std::string::npos ? "" : target.substr(0, slash);
    CNA_LOG_DEBUG("cnaGetInterfaceDescription() readlink() stripped filepath=[%s]", target.c_str());
    return target + "/" + kAdapterDescFileName;
}

}  // namespace

// ---- cipher ----

int BlowfishInit(BLOWFISH_CTX* ctx, const CNA_UINT8* key, int16_t keyLen) {
    if (!ctx || !key || keyLen <= 0) return 0;
    // The S boxes must be in place before the first encryption below, because BlowfishEncrypt
    // already uses them while it replaces them.
    std::memcpy(ctx->S, kBlowfishInitS, sizeof ctx->S);
    int j = 0;
    for (int i = 0; i < kRounds + 2; ++i) {
        CNA_UINT32 data = 0;
        for (int k = 0; k < 4; ++k) {
            // The key bytes are reused in a circle until all 18 words are filled: a key of the
            // three bytes a, b, c gives the words abca, bcab, cabc and so on.
            data = data << 8 | key[j];
            j = (j + 1) % keyLen;
        }
        ctx->P[i] = kBlowfishInitP[i] ^ data;
    }
    // One running block, zero at first, is encrypted again and again, and each result replaces the
    // next two entries. It goes on from P into the S boxes without a restart, so neither the order
    // nor the carried l and r may change. That makes 9 encryptions for P and 512 for the four
    // boxes.
    CNA_UINT32 l = 0, r = 0;
    for (int i = 0; i < kRounds + 2; i += 2) {
        BlowfishEncrypt(ctx, &l, &r);
        ctx->P[i] = l;
        ctx->P[i + 1] = r;
    }
    for (auto& box : ctx->S)
        for (int k = 0; k < 256; k += 2) {
            BlowfishEncrypt(ctx, &l, &r);
            box[k] = l;
            box[k + 1] = r;
        }
    return 1;
}

void BlowfishEncrypt(const BLOWFISH_CTX* ctx, CNA_UINT32* xl, CNA_UINT32* xr) {
    CNA_UINT32 l = *xl, r = *xr;
    for (int i = 0; i < kRounds; ++i) {
        l ^= ctx->P[i];
        r ^= F(ctx, l);
        std::swap(l, r);
    }
    // Undoes the swap of the last round, which the cipher does not have; the two remaining subkeys
    // then go to the right halves.
    std::swap(l, r);
    r ^= ctx->P[kRounds];
    l ^= ctx->P[kRounds + 1];
    *xl = l;
    *xr = r;
}

// The same network as BlowfishEncrypt with the subkeys taken backwards: 17 down to 2 in the
// rounds, then 1 and 0. F itself needs no inverse.
void BlowfishDecrypt(const BLOWFISH_CTX* ctx, CNA_UINT32* xl, CNA_UINT32* xr) {
    CNA_UINT32 l = *xl, r = *xr;
    for (int i = kRounds + 1; i > 1; --i) {
        l ^= ctx->P[i];
        r ^= F(ctx, l);
        std::swap(l, r);
    }
    std::swap(l, r);
    r ^= ctx->P[1];
    l ^= ctx->P[0];
    *xl = l;
    *xr = r;
}

// The caller must provide 8 bytes behind each offset; only null pointers and negative offsets are
// turned away, without a report.
void BlowfishEncryptBlock(const BLOWFISH_CTX* ctx, CNA_UINT8* out, int16_t outOffset, const CNA_UINT8* in,
                          int16_t inOffset) {
    if (!ctx || !out || !in || outOffset < 0 || inOffset < 0) return;
    crypt_block(BlowfishEncrypt, ctx, out + outOffset, in + inOffset);
}

void BlowfishDecryptBlock(const BLOWFISH_CTX* ctx, CNA_UINT8* out, int16_t outOffset, const CNA_UINT8* in,
                          int16_t inOffset) {
    if (!ctx || !out || !in || outOffset < 0 || inOffset < 0) return;
    crypt_block(BlowfishDecrypt, ctx, out + outOffset, in + inOffset);
}

int16_t BlowfishEncryptBuffer(const BLOWFISH_CTX* ctx, CNA_UINT8* outbuf, const CNA_UINT8* inbuf, int16_t size) {
    return crypt_buffer(BlowfishEncrypt, ctx, outbuf, inbuf, size);
}

int16_t BlowfishDecryptBuffer(const BLOWFISH_CTX* ctx, CNA_UINT8* outbuf, const CNA_UINT8* inbuf, int16_t size) {
    return crypt_buffer(BlowfishDecrypt, ctx, outbuf, inbuf, size);
}

// ---- key setting ----

void cnaSetAdapterDescriptionKey(const char* key) {
    std::lock_guard<std::mutex> g(gKeyMutex);
    gAdapterDescKey = (key && *key) ? key : kAdapterDescDefaultKey;
}

// Returns a copy made under the lock, so a later change of the key cannot alter the text the
// caller is using.
std::string cnaGetAdapterDescriptionKey() {
    std::lock_guard<std::mutex> g(gKeyMutex);
    return gAdapterDescKey;
}

// ---- lookup ----

namespace {

// The key schedule costs hundreds of block encryptions, and every port's
// description is looked up in up to three places with the same key: it is
// made once per key.
bool key_schedule(const std::string& key, BLOWFISH_CTX& ctx) {
    static std::mutex mu;
    static std::string made_for;
    static std::unique_ptr<BLOWFISH_CTX> made;
    std::lock_guard<std::mutex> g(mu);
    if (!made || made_for != key) {
        auto fresh = std::make_unique<BLOWFISH_CTX>();
        // The length is a signed 16-bit count, so at most 32767 bytes of the key are used. An
        // empty key is refused by BlowfishInit, and the schedule kept so far stays, since it is
        // replaced only after success.
        if (!BlowfishInit(fresh.get(), reinterpret_cast<const CNA_UINT8*>(key.data()),
                          static_cast<int16_t>(std::min<size_t>(key.size(), INT16_MAX))))
            return false;
        made = std::move(fresh);
        made_for = key;
    }
    // Copied out while the lock is held: another thread with a different key may replace the kept
    // schedule right after.
    ctx = *made;
    return true;
}

// "0xSSSS,0xVVVV,CHXDDDD,": the start of the identity's line.
std::string identity_prefix(CNA_UINT16 subVendorID, CNA_UINT16 subSystemID, CNA_UINT16 deviceID) {
    // The underscores hold the places of the digits at offsets 2, 9 and 17. Subsystem 0x1234,
    // subvendor 0xABCD and device 0x00FF give "0x1234,0xABCD,CHX00FF,". The digits are upper case
    // because the search compares exactly.
    std::string prefix = "0x____,0x____,CHX____,";
    auto put = [&prefix](size_t at, CNA_UINT16 v) {
        const unsigned char bytes[2] = {static_cast<unsigned char>(v >> 8), static_cast<unsigned char>(v)};
        char digits[5];
        vn::text::put_hex_bytes(digits, bytes, 2, '\0', vn::text::Case::upper);
        prefix.replace(at, 4, digits, 4);
    };
    put(2, subSystemID);
    put(9, subVendorID);
    put(17, deviceID);
    return prefix;
}

}  // namespace

// Returns 0 with the size set, 1 for a bad argument and 14 when the file cannot be opened or
// measured; on an error the size is not written.
int get_property_file_size(const char* fName, unsigned int* glob_imageBufferSize) {
    if (!fName || !*fName || !glob_imageBufferSize) {
        CNA_LOG_ERROR("ERROR: parameter fName is NULL");
        return 1;
    }
    // The places a description file may lie are tried for every port; a
    // missing one is asked once per pass over the adapters. Anything but a
    // plain file there (a FIFO, a device) is as missing, at once.
    const auto open_input = [](const std::string& path, int) {
        const plat::Fd f(plat::open_input_file(path));
        return f ? 0 : f.error();
    };
    if (cna::read_once::can_open(fName, O_RDONLY | O_NONBLOCK, open_input) < 0) {
        CNA_LOG_ERROR("Error opening of %s file", fName);
        return 14;
    }
    // Opened once more to measure it, as the test above yields only a yes or no. The result is
    // checked again because the file may have gone in between.
    plat::Fd fd(plat::open_input_file(fName));
    if (!fd) {
        CNA_LOG_ERROR("Error opening of %s file", fName);
        return 14;
    }
    off_t end = plat::lseek(fd.get(), 0, SEEK_END);
    fd.close();
    if (end < 0) {
        CNA_LOG_ERROR("Error seeking end of %s file", fName);
        return 14;
    }
    *glob_imageBufferSize = static_cast<unsigned>(end);
    return 0;
}

// Returns 1 with the text of the first line that starts with the prefix and has a description,
// else 0 with `description` untouched. Text after a further comma is dropped: "Dual Port,x" behind
// the prefix gives "Dual Port". The search ends at the first zero byte or after buff_size bytes.
int get_adapter_description(const char* buff, size_t buff_size, const char* srch, size_t srchLen,
                            char* description, size_t descriptionSize) {
    if (!buff || !srch || !description || descriptionSize == 0) return 0;
    std::string text(buff, strnlen(buff, buff_size));
    std::string prefix(srch, strnlen(srch, srchLen));
    size_t pos = 0;
    while (pos <= text.size()) {
        size_t nl = text.find('\n', pos);
        // A last line without a newline is searched too; pos then moves past the end of the text
        // and ends the loop.
        if (nl == std::string::npos) nl = text.size();
        std::string line = text.substr(pos, nl - pos);
        pos = nl + 1;
        if (line.compare(0, prefix.size(), prefix) != 0 || line.size() == prefix.size()) continue;
        std::string desc = line.substr(prefix.size());
        desc = desc.substr(0, desc.find(','));
        // A matching line with nothing before its next comma does not end the search; a later line
        // may still describe the adapter.
        if (desc.empty()) continue;
        safeStrCpy(description, desc.c_str(), descriptionSize);
        return 1;
    }
    return 0;
}

int cnaGetInterfaceDescription2(const char* fname, CNA_UINT16 subVendorID, CNA_UINT16 subSystemID,
                                CNA_UINT16 deviceID, char* description, CNA_SIZE descriptionSize) {
    if (!description || descriptionSize <= 0) return 0;
    std::memset(description, 0, static_cast<size_t>(descriptionSize));
    if (!fname) return 0;
    CNA_LOG_INFO("cnaGetInterfaceDescription2( %s )", fname);

    // The file is looked for in up to three places for every port, most
    // often in vain: nothing else is made before it is found.
    unsigned size = 0;
    if (get_property_file_size(fname, &size) != 0) return 0;
    // Ciphertext comes in blocks of 8 bytes, so another length marks a damaged or foreign file: 20
    // bytes give a padding of 4 and are refused.
    int padding = size % 8 ? static_cast<int>(8 - size % 8) : 0;
    CNA_LOG_INFO("padding: %d", padding);
    if (padding != 0) {
        CNA_LOG_ERROR("Suspeced padding: %d", padding);
        return 0;
    }
    // The cipher counts bytes in signed 16 bits: a larger file cannot be a
    // description file and is refused rather than misread.
    if (size > kAdapterDescMaxFileSize) {
        CNA_LOG_ERROR("Error: %s holds %u bytes, more than the %u a description file may hold", fname, size,
                      kAdapterDescMaxFileSize);
        return 0;
    }
    BLOWFISH_CTX ctx;
    if (!key_schedule(cnaGetAdapterDescriptionKey(), ctx)) return 0;
    std::string cipher;
    // The length is compared because the file may have become shorter since it was measured; fewer
    // bytes than `size` are refused.
    if (plat::read_file(fname, cipher, size) < 0 || cipher.size() != size) {
        CNA_LOG_ERROR("Error opening of %s file", fname);
        return 0;
    }
    std::vector<CNA_UINT8> plain(size + 1, 0);  // terminated copy for the search
    // The cast relies on the size limit checked above, and the whole file is decrypted because its
    // size is a multiple of 8.
    BlowfishDecryptBuffer(&ctx, plain.data(), reinterpret_cast<const CNA_UINT8*>(cipher.data()),
                          static_cast<int16_t>(size));
    const std::string prefix = identity_prefix(subVendorID, subSystemID, deviceID);
    int rval = get_adapter_description(reinterpret_cast<const char*>(plain.data()), size, prefix.data(), prefix.size(),
                                       description, static_cast<size_t>(descriptionSize));
    CNA_LOG_INFO("rval: %d description %s", rval, description);
    return rval;
}

// The places are tried in order and the first that yields a description wins. A file that exists
// but does not list the adapter does not stop the search. Each try clears `description`, so it is
// empty when all fail, provided its size is positive.
int cnaGetInterfaceDescription(CNA_UINT16 subVendorID, CNA_UINT16 subSystemID, CNA_UINT16 deviceID,
                               char* description, CNA_SIZE descriptionSize) {
    const std::string locations[] = {
        program_dir(),
        std::string("/opt/Velnor_Corporation/KondarelCLI/") + kAdapterDescFileName,
        std::string("/etc/") + kAdapterDescFileName,
    };
    for (const std::string& path : locations) {
        if (path.empty()) continue;
        if (cnaGetInterfaceDescription2(path.c_str(), subVendorID, subSystemID, deviceID, description,
                                        descriptionSize))
            return 1;
    }
    return 0;
}
