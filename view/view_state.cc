#include "view/view_state.h"

#include "scene/state.h"
#include "view/drag_step.h"
#include "view/polygon_tree.h"
#include "view/view_commands.h"

void ResetViewState() {
  ResetSceneState();
  ResetPolygonTreeMemory();
  ResetDragState();
  ResetViewCommandState();
}
