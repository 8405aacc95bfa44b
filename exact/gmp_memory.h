#pragma once
/// GMP's memory functions for this program: out of memory inside GMP becomes
/// an ordinary failed computation instead of GMP's abort().
///
/// Why this way. GMP's own allocator calls abort() when malloc fails, and
/// GMP's manual requires of replacement functions that they never return on
/// failure; throwing or jumping out of GMP is undefined (GMP is C, it would
/// leave its numbers and temporaries half made). So the functions here always
/// return memory, and the failure is made visible afterwards, outside GMP:
///  1. a reserve of address space (kGmpMemoryReserveBytes, mapped but never
///     touched, so it costs no RAM) is held while the program computes;
///  2. when malloc or realloc fails inside GMP, the reserve is unmapped, which
///     gives its address space back to the process, the exhausted mark is
///     set, and the request is tried once more; it then succeeds and GMP goes
///     on as if nothing had happened;
///  3. the computation checks the mark between cells
///     (ThrowIfGmpMemoryExhausted) and ends as it ends on std::bad_alloc:
///     it releases what it holds, which frees far more than it took;
///  4. the reserve is armed again for the next computation.
/// Every step is defined: GMP only ever sees a successful allocation.
///
/// The reserve is sized so that what follows a failure fits in it many times
/// over: the rest of one cell on every thread of the computation (a few
/// dozen small numbers each; the largest single GMP request of a computation
/// is far below a megabyte), the unwinding, and the main thread's
/// allocations until the dialog shows. With several threads the first one
/// that fails gives the reserve back while the others wait (a failed
/// request takes a lock, the normal path none), so each retry sees the
/// freed address space, and every thread sees the mark at its next check.
/// Only when a request cannot be met even after the reserve is gone (a
/// second failure before the computation has let go of its memory, or one
/// request larger than the reserve plus what is free) is there nothing defined left to do: the
/// process then ends with a German message on stderr and abort(), which is
/// what GMP itself would have done at the first failure.
///
/// The functions allocate with malloc, realloc and free, as GMP's default
/// ones do, so numbers made before or after installing them mix freely.

#include <cstddef>
#include <cstdint>

/// Address space held back for the arithmetic that follows an allocation
/// failure inside GMP.
inline constexpr std::size_t kGmpMemoryReserveBytes = std::size_t{64} << 20;

/// Installs the program's memory functions into GMP (once; later calls do
/// nothing) and arms the reserve. Call at program start.
void InstallGmpMemoryFunctions();

/// Maps the reserve unless it is held and clears the exhausted mark; called
/// before each computation and after a failed one. False when the reserve
/// cannot be mapped now (memory is exhausted even without a computation).
bool ArmGmpMemoryReserve();

/// True when an allocation inside GMP failed since the last arming: the
/// reserve has been used and the running computation should end.
bool GmpMemoryExhausted();

/// Throws std::bad_alloc when GmpMemoryExhausted(): the check that a
/// computation makes between its cells.
void ThrowIfGmpMemoryExhausted();

/// True while the reserve is mapped.
bool GmpMemoryReserveHeld();

/// Test seam: allocation requests through the installed functions are
/// numbered from 1 from this call on, on every thread; the underlying
/// malloc or realloc fails for request FailAt and for the Count - 1 attempts
/// after it (the retry after releasing the reserve is such an attempt, so
/// Count 1 is a failure that the reserve mends, Count 2 one that it cannot).
/// FailAt 0 fails nothing and only counts.
void SetGmpAllocationFailure(std::uint64_t failAt, std::uint32_t count = 1);

/// Test seam: as SetGmpAllocationFailure, but numbers and fails only the
/// requests of the calling thread (for as long as it runs or until
/// ClearGmpAllocationFailure on it); the other threads' requests pass.
void SetGmpAllocationFailureOnThisThread(std::uint64_t failAt, std::uint32_t count = 1);

/// Test seam: the number of requests since the last SetGmpAllocationFailure.
std::uint64_t GmpAllocationRequests();

/// Test seam: ends the failing and the counting.
void ClearGmpAllocationFailure();
