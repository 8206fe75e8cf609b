// A simulated host for the flash-support mode's end-to-end tests.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "e2e_host.h"
#include "image_builder.h"
#include "testsupport.h"

namespace flashsupport {

// A host whose adapters may be reset (unless `boot` says otherwise), with
// an R4V image "img.bin" and a Kestra image "kestra.bin" in the runs'
// working folder.
struct Host {
    explicit Host(const std::string& adapters, std::vector<std::string> more = {}, const std::string& boot = "0,0")
        : sim(options(adapters, std::move(more), boot)) {
        write_image("img.bin", 0x8020);
        write_image("kestra.bin", 0x8030);
    }
    static std::vector<std::string> options(const std::string& adapters, std::vector<std::string> more,
                                            const std::string& boot) {
        std::vector<std::string> all = {"--adapters", adapters, "--boot", boot};
        all.insert(all.end(), more.begin(), more.end());
        return all;
    }
    void write_image(const std::string& name, uint16_t device, uint8_t a = 4, uint8_t b = 10, uint8_t c = 12) const {
        const auto bytes = flashtest::host_image(device, a, b, c);
        testsupport::write_text(file(name), std::string(bytes.begin(), bytes.end()));
    }
    std::string file(const std::string& name) const {
        return (std::filesystem::path(sim.root()).parent_path() / name).string();
    }
    testsupport::RunResult flashsupport(std::vector<std::string> tokens) const {
        tokens.insert(tokens.begin(), "-flashsupport");
        return sim.lanvora(tokens);
    }
    // Chip resets the simulated driver saw on one interface.
    int resets(const std::string& ifname) const {
        const std::string path = sim.root() + "/sim/if/" + ifname + "/requests";
        if (!std::filesystem::exists(path)) return 0;
        return testsupport::count_of(testsupport::read_text(path), "fw_dump 0xdeaddead\n");
    }
    // Every adapter's flash, to tell whether a run wrote any.
    std::string flashes() const {
        std::string all;
        for (const auto& e : std::filesystem::directory_iterator(sim.root() + "/sim/adapters"))
            if (std::filesystem::exists(e.path() / "flash.bin"))
                all += testsupport::read_text((e.path() / "flash.bin").string());
        return all;
    }
    // A file of the runs' working folder; empty when there is none.
    std::string read(const std::string& name) const {
        return std::filesystem::exists(file(name)) ? testsupport::read_text(file(name)) : std::string();
    }
    e2e::SimHost sim;
};

}  // namespace flashsupport
