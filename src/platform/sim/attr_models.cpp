// The driver attributes that are active models rather than plain files.
#include "sim.h"
#include "models.h"

#include <cstring>

namespace plat::sim {

namespace {
// One row per attribute; the model functions live in models_*.cpp.
const AttrModel kModels[] = {
    {nullptr, nullptr, nullptr},
};
}  // namespace

const AttrModel* find_attr_model(const std::string& name) {
    for (const auto& m : kModels)
        if (m.name && name == m.name) return &m;
    return nullptr;
}

}  // namespace plat::sim
