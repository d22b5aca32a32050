#include "dos/arguments.h"
#include "run/run_driver.h"
#include "run/work_memory.h"

int main(int argc, char** argv) {
  return korvada::RunMain(korvada::dos::ArgumentsFrom(argc, argv),
                          korvada::kBuiltInWorkMemory);
}
