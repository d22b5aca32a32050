#pragma once

#include "dos/dos_error.h"

namespace korvada::testing {

// The DOS error that `action` ends the run with; 0 when it does not.
template <typename Action>
int ErrorOf(Action action) {
  try {
    action();
  } catch (const dos::RunTimeError& error) {
    return error.code();
  }
  return 0;
}

}  // namespace korvada::testing
