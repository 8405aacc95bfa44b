#include "commands/tick_jobs.h"

#include "commands/computation.h"
#include "commands/load_save_commands.h"
#include "view/drag_step.h"
#include "view/view_commands.h"

void RunTickJobs() {
  // The saves first: they write the surface as the finished work left it.
  RunPendingSaves();
  ApplyPendingRecolour();
  ReportComputationFailure();
  // A drag step that found no memory for any order: once there is room.
  OrderOwedSurface();
}
