// VPD images for tests: identifier string, a read-only area of keyword
// fields ending in "RV" with a valid checksum, and the end tag, padded to a
// region size with 0xFF.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace vpdfix {

using Fields = std::vector<std::pair<std::string, std::string>>;

inline std::vector<uint8_t> make(const Fields& fields, size_t regionSize, const std::string& name = "VELNOR CNA") {
    std::vector<uint8_t> v = {0x82, static_cast<uint8_t>(name.size()), 0};
    v.insert(v.end(), name.begin(), name.end());
    std::vector<uint8_t> area;
    for (const auto& [kw, value] : fields) {
        area.push_back(static_cast<uint8_t>(kw[0]));
        area.push_back(static_cast<uint8_t>(kw[1]));
        area.push_back(static_cast<uint8_t>(value.size()));
        area.insert(area.end(), value.begin(), value.end());
    }
    area.insert(area.end(), {'R', 'V', 1, 0});
    v.push_back(0x90);
    v.push_back(static_cast<uint8_t>(area.size()));
    v.push_back(static_cast<uint8_t>(area.size() >> 8));
    v.insert(v.end(), area.begin(), area.end());
    uint8_t sum = 0;
    for (size_t i = 0; i + 1 < v.size(); ++i) sum = static_cast<uint8_t>(sum + v[i]);
    v.back() = static_cast<uint8_t>(256 - sum);
    v.push_back(0x78);
    if (v.size() < regionSize) v.resize(regionSize, 0xFF);
    return v;
}

// The value of the first field `kw`, "" when absent.
inline std::string field(const std::vector<uint8_t>& v, const std::string& kw) {
    if (v.size() < 3) return "";
    size_t i = 3 + (v[1] | v[2] << 8);
    if (i + 3 > v.size() || v[i] != 0x90) return "";
    size_t end = i + 3 + (v[i + 1] | v[i + 2] << 8);
    for (i += 3; i + 3 <= end && i + 3 <= v.size();) {
        size_t n = v[i + 2];
        if (v[i] == kw[0] && v[i + 1] == kw[1]) return std::string(v.begin() + i + 3, v.begin() + i + 3 + n);
        i += 3 + n;
    }
    return "";
}

// True when the bytes up to and including "RV"'s value sum to 0.
inline bool checksum_ok(const std::vector<uint8_t>& v) {
    size_t i = 3 + (v[1] | v[2] << 8);
    size_t end = i + 3 + (v[i + 1] | v[i + 2] << 8);
    uint8_t sum = 0;
    for (size_t k = 0; k < i + 3; ++k) sum = static_cast<uint8_t>(sum + v[k]);
    for (i += 3; i + 3 <= end;) {
        size_t n = v[i + 2];
        for (size_t k = i; k < i + 3 + n; ++k) sum = static_cast<uint8_t>(sum + v[k]);
        if (v[i] == 'R' && v[i + 1] == 'V') return sum == 0;
        i += 3 + n;
    }
    return false;
}

}  // namespace vpdfix
