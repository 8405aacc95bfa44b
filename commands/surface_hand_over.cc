/*
 * Chooses the hook that TakeSurface runs before taking Idle: RunPendingSaves for changes and drag
 * steps, and none for exports.
 */
#include "commands/surface_hand_over.h"

#include "commands/load_save_commands.h"
#include "view/drag_step.h"

std::optional<TSurfaceHold> TakeSurfaceForChange() { return TakeSurface(RunPendingSaves); }

std::optional<TSurfaceHold> TakeSurfaceForExport() { return TakeSurface(nullptr); }

void WritePendingSavesBeforeDragSteps() { SetBeforeSurfaceChange(RunPendingSaves); }
