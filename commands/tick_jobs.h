#pragma once
/// The work that the main window's frame tick does before it draws: what
/// commands left for the end of the running computation.

/// Runs, in this order: the work that waited for Idle (RunWaitingWork: the
/// saves, then the drawing colour), the error dialog of a computation that
/// failed (ReportComputationFailure) and the order of a turned surface that
/// a drag step short of memory left without one (OrderOwedSurface). Each
/// does nothing while it has nothing to do. Main thread only.
void RunTickJobs();
