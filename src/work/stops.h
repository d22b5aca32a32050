#pragma once

namespace korvada {

// Ends the run early with `status` after the usage text has been printed.
struct ProgramExit {
  int status;
};

// Raised where the work memory runs short (or a 257th file is accepted);
// the run driver answers it with TooManyFiles once the stage has unwound
// and closed its files.
struct TooManyFilesStop {};

}  // namespace korvada
