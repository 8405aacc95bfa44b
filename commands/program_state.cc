#include "commands/program_state.h"

#include "commands/computation.h"
#include "commands/load_save_commands.h"
#include "view/view_state.h"

void ResetProgramState() {
  ResetViewState();
  ClearPendingSaves();
  ResetComputationState();
}
