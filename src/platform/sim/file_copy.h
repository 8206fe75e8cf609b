// A file's whole content copied into another, for the simulator and the
// simulated storage library (which builds it in: plain system calls only).
#pragma once

namespace plat::sim {

// Copies what `from` holds into `to` (an empty file), both open; false on a
// failure of either.
bool copy_file_content(int from, int to);

}  // namespace plat::sim
