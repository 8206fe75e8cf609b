/*
 * Works on file contents already read into a string: one function extracts a group's member names
 * from colon-separated records, the other builds a length-limited system description from the
 * first line.
 */
#include "framework/hostos_parse.h"

#include <cstring>

namespace hostos {

// False means no record matched and leaves `members` untouched; true may come with an empty list.
// The first match wins.
bool group_members_in(const std::string& data, const char* group, std::vector<std::string>& members) {
    if (!group) return false;
    size_t pos = 0;
    while (pos < data.size()) {
        size_t end = data.find('\n', pos);
        if (end == std::string::npos) end = data.size();
        const std::string line = data.substr(pos, end - pos);
        pos = end + 1;
        // name:password:gid:member,member
        size_t c1 = line.find(':');
        if (c1 == std::string::npos || line.compare(0, c1, group) != 0 || c1 != std::strlen(group))
            continue;
        size_t c2 = line.find(':', c1 + 1);
        size_t c3 = c2 == std::string::npos ? std::string::npos : line.find(':', c2 + 1);
        members.clear();
        if (c3 == std::string::npos) return true;
        std::string list = line.substr(c3 + 1);
        size_t p = 0;
        while (p <= list.size()) {
            size_t comma = list.find(',', p);
            if (comma == std::string::npos) comma = list.size();
            // Skips empty names: "a,,b" yields a and b.
            if (comma > p) members.push_back(list.substr(p, comma - p));
            p = comma + 1;
        }
        return true;
    }
    return false;
}

std::string distribution_text(const std::string& data, size_t size) {
    std::string line = data.substr(0, data.find('\n'));
    if (line.size() > 126) line.resize(126);
    std::string text = "Linux - " + line;
    // Leaves one of `size` bytes for a terminator; testing zero first keeps `size - 1` from
    // wrapping. A 126-character line gives 134 characters, cut to 127.
    const size_t room = size == 0 ? 0 : size - 1 < 127 ? size - 1 : 127;
    if (text.size() > room) text.resize(room);
    return text;
}

}  // namespace hostos
