/*
 * Refuses an unusable output name before a rebuild starts. A name that could be created but
 * reaches a work file is turned into an access-denied error, so both cases end through the same
 * run-time error.
 */
#include "run/output_check.h"

#include <string_view>

#include "dos/create_check.h"
#include "dos/dos_error.h"
#include "work/work_files.h"

namespace korvada {

void CheckOutputBeforeRebuild(const RunSettings& settings) {
  const std::string_view output = settings.OutputName;
  dos::CreateCheck check =
      dos::CheckCreatable(output, dos::CreateKind::kReplace);
  if (check.error == dos::DosError::kNone && NamesAWorkFile(settings, output)) {
    check.error = dos::DosError::kAccessDenied;
  }
  if (check.error != dos::DosError::kNone) {
    dos::RaiseRunTimeError(check.error, dos::Operation::kCreating, output,
                           check.host_errno);
  }
}

}  // namespace korvada
