// A simulated host for runs that flash: a valid R4V image "img.bin" of
// version 4.10.12 in the runs' working folder. Unless told otherwise its
// adapters boot from nothing, so a card may be reset.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "e2e_host.h"
#include "image_builder.h"
#include "testsupport.h"

namespace imagehost {

struct Host {
    explicit Host(const std::string& adapters, const std::string& boot = "0,0")
        : sim({"--adapters", adapters, "--boot", boot}) {
        const auto bytes = flashtest::host_image(0x8020, 4, 10, 12);
        testsupport::write_text(file("img.bin"), std::string(bytes.begin(), bytes.end()));
    }
    std::string file(const std::string& name) const {
        return (std::filesystem::path(sim.root()).parent_path() / name).string();
    }
    // Chip resets the simulated driver saw on one interface.
    int resets(const std::string& ifname) const {
        const std::string path = sim.root() + "/sim/if/" + ifname + "/requests";
        if (!std::filesystem::exists(path)) return 0;
        return testsupport::count_of(testsupport::read_text(path), "fw_dump 0xdeaddead\n");
    }
    testsupport::RunResult run(const std::vector<std::string>& args) const { return sim.lanvora(args); }
    e2e::SimHost sim;
};

}  // namespace imagehost
