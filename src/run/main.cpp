/*
 * Readies the standard streams and signals, then hands the arguments and work memory size to
 * RunMain, whose result becomes the exit status.
 */
#include "dos/arguments.h"
#include "dos/console.h"
#include "dos/process_signals.h"
#include "run/run_driver.h"
#include "work/work_memory.h"

int main(int argc, char** argv) {
  korvada::dos::ReserveStandardStreams();
  korvada::dos::PrepareProcessSignals();
  return korvada::RunMain(korvada::dos::ArgumentsFrom(argc, argv),
                          korvada::kBuiltInWorkMemory);
}
