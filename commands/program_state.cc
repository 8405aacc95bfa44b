#include "commands/program_state.h"

#include "commands/computation.h"
#include "commands/load_save_commands.h"
#include "scene/state.h"
#include "view/drag_step.h"
#include "view/polygon_tree.h"
#include "view/view_commands.h"

void ResetProgramState() {
  ResetSceneState();
  ResetPolygonTreeMemory();
  ResetDragState();
  ResetViewCommandState();
  ClearPendingSaves();
  ResetComputationState();
}
