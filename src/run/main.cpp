/*
 * Prepares the standard streams and signals first, then exits with the status RunMain makes of the
 * whole run.
 */
#include "dos/arguments.h"
#include "host/host_calls.h"
#include "host/process_signals.h"
#include "run/run_driver.h"
#include "work/work_memory.h"

int main(int argc, char** argv) {
  korvada::host::ReserveStandardStreams();
  korvada::host::PrepareProcessSignals();
  return korvada::RunMain(korvada::dos::ArgumentsFrom(argc, argv),
                          korvada::kBuiltInWorkMemory);
}
