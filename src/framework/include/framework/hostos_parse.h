// Parsers of the host's own files (group database, distribution release
// file), apart from the reads that fetch them.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace hostos {

// The members of `group` in a group database text ("name:password:gid:
// member,member" lines); false when no line names the group.
bool group_members_in(const std::string& data, const char* group, std::vector<std::string>& members);

// "Linux - " and the release file's first line (at most 126 characters),
// cut to fit a buffer of `size` bytes (at most 127 characters).
std::string distribution_text(const std::string& data, size_t size);

}  // namespace hostos
