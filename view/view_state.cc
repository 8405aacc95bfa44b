/*
 * Runs the scene, ordering-tree and drag resets so every test starts from the start values.
 */
#include "view/view_state.h"

#include "scene/state.h"
#include "view/drag_step.h"
#include "view/polygon_tree.h"

void ResetViewState() {
  ResetSceneState();
  ResetPolygonTreeMemory();
  ResetDragState();
}
