// A rebuild like korvada's (banner and closing lines aside) that leaves the
// three work files in place, so that two builds can be compared on them
// byte for byte and the I/O floor knows their sizes.
//
//   korvada_keep_work_files [korvada options] SearchDir... Output

#include <cstdio>

#include "database/generate_database.h"
#include "dos/arguments.h"
#include "dos/console.h"
#include "dos/dos_error.h"
#include "harvest/collect_files.h"
#include "run/command_line.h"
#include "sort/sort_keywords.h"
#include "work/file_table.h"
#include "work/stops.h"
#include "work/text_layout.h"
#include "work/work_memory.h"

using namespace korvada;

namespace {

int Rebuild(const dos::ArgumentList& arguments) {
  RunSettings settings;
  try {
    settings = ParseCommandLine(arguments);
  } catch (const ProgramExit& exit) {
    return exit.status;
  }
  WorkMemory memory(kBuiltInWorkMemory);
  FileTable file_table;
  TextLayout layout;
  try {
    CollectFiles(settings, file_table, memory, &layout);
    SortKeywords(settings, memory);
    GenerateDatabase(settings, file_table, memory, &layout);
  } catch (const TooManyFilesStop&) {
    dos::Console().WriteLine("(too many files)");
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  int status;
  try {
    status = Rebuild(dos::ArgumentsFrom(argc, argv));
  } catch (const dos::RunTimeError& error) {
    dos::Console().Write(dos::FormatRunTimeReport(error));
    status = error.code();
  }
  dos::Console().Flush();
  return status;
}
