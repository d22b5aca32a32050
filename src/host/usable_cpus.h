#pragma once

namespace korvada::host {

// How many CPUs this process may run on (its affinity, as taskset sets
// it); at least one. Threads beyond them only take turns.
int UsableCpus();

}  // namespace korvada::host
