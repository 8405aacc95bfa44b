#include "commands/tick_jobs.h"

#include "commands/computation.h"
#include "scene/surface_hold.h"
#include "view/drag_step.h"

void RunTickJobs() {
  // The saves first (RunWaitingWork runs them before the recolour): they
  // write the surface as the finished work left it.
  RunWaitingWork();
  ReportComputationFailure();
  // A drag step that found no memory for any order: once there is room.
  OrderOwedSurface();
}
