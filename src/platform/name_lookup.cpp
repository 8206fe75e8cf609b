// IPv4 addresses of host names: the system resolver on a real host, the
// "/etc/hosts" of a simulated host (which has no resolver of its own).
#include "platform/platform.h"

#include <arpa/inet.h>
#include <cstring>
#include <netdb.h>
#include <sstream>
#include <sys/socket.h>

namespace plat {

namespace {

// The first matching line wins, and a file that can't be read counts as no match.
bool from_hosts_file(const std::string& name, uint8_t out[4]) {
    std::string text;
    if (read_file("/etc/hosts", text, 1u << 20) != 0) return false;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        // Without a '#', find gives npos and the whole line is kept.
        line = line.substr(0, line.find('#'));
        std::istringstream words(line);
        std::string address, alias;
        if (!(words >> address)) continue;
        in_addr a{};
        // IPv6 lines such as "::1 localhost" fail to parse and are skipped.
        if (inet_pton(AF_INET, address.c_str(), &a) != 1) continue;
        while (words >> alias) {
            if (strcasecmp(alias.c_str(), name.c_str()) != 0) continue;
            std::memcpy(out, &a, 4);
            return true;
        }
    }
    return false;
}

bool from_resolver(const std::string& name, uint8_t out[4]) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    addrinfo* found = nullptr;
    // Only the first address of the list is used.
    if (getaddrinfo(name.c_str(), nullptr, &hints, &found) != 0 || found == nullptr) return false;
    bool ok = false;
    if (found->ai_addr != nullptr && found->ai_addrlen >= sizeof(sockaddr_in)) {
        std::memcpy(out, &reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr, 4);
        ok = true;
    }
    // The list belongs to this function and is freed only after the address has been copied out.
    freeaddrinfo(found);
    return ok;
}

}  // namespace

// On false, out is left untouched.
bool lookup_ipv4(const std::string& name, uint8_t out[4]) {
    if (name.empty() || name.size() > 255) return false;
    return is_simulated() ? from_hosts_file(name, out) : from_resolver(name, out);
}

}  // namespace plat
