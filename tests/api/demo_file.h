// The repository's demo host file, named absolutely: a test may read it
// after moving into a folder of its own.
#pragma once

#include <string>

inline std::string repo_demo_file() { return std::string(LANVORA_SOURCE_DIR) + "/demo/agent.properties"; }
