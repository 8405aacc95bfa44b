/*
 * Resets the view layer first, then the computation layer's state.
 */
#include "commands/program_state.h"

#include "commands/computation.h"
#include "view/view_state.h"

void ResetProgramState() {
  ResetViewState();
  ResetComputationState();
}
