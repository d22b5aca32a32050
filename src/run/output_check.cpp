#include "run/output_check.h"

#include <string_view>

#include "dos/create_check.h"
#include "dos/dos_error.h"
#include "work/work_files.h"

namespace korvada {

void CheckOutputBeforeRebuild(const RunSettings& settings) {
  const std::string_view output = settings.OutputName;
  dos::DosError error =
      dos::CheckCreatable(output, dos::CreateKind::kReplace).error;
  if (error == dos::DosError::kNone && NamesAWorkFile(settings, output)) {
    error = dos::DosError::kAccessDenied;
  }
  if (error != dos::DosError::kNone) {
    dos::RaiseRunTimeError(error, dos::Operation::kCreating, output);
  }
}

}  // namespace korvada
