#pragma once
/// GMP's memory functions for this program: out of memory inside GMP becomes
/// an ordinary failed computation instead of GMP's abort().
///
/// Why this way. GMP's own allocator calls abort() when malloc fails, and
/// GMP's manual requires of replacement functions that they never return on
/// failure; throwing or jumping out of GMP is undefined (GMP is C, it would
/// leave its numbers and temporaries half made). So the functions here always
/// return memory, and the failure is made visible afterwards, outside GMP:
///  1. a reserve (kGmpMemoryReserveBytes of address space, mapped once and
///     kept for the life of the process, untouched until needed, so it costs
///     no RAM) stands by;
///  2. when malloc or realloc fails inside GMP, the request is met from the
///     reserve itself: the next free piece of it (16-byte aligned, handed out
///     one after the other) is the block, and the exhausted mark is set. The
///     reserve's address space belongs to this program alone, so no other
///     thread (a new malloc arena, GTK, Mesa) can take it between the failure
///     and its remedy, however many threads run;
///  3. GMP's realloc and free recognise blocks inside the reserve (GMP passes
///     the old size): a block is moved out by copying, and a count of the
///     reserve's live blocks goes down when one is freed;
///  4. the computation checks the mark between cells
///     (ThrowIfGmpMemoryExhausted) and ends as it ends on std::bad_alloc: it
///     releases what it holds, which frees far more than it took;
///  5. arming for the next computation gives the reserve's used pages back
///     (madvise) and starts it from its beginning again, but only once no
///     block lives in it, so that no number ever loses its memory.
/// Every step is defined: GMP only ever sees a successful allocation.
///
/// The reserve is sized so that what follows a failure fits in it many times
/// over: the rest of one cell on every thread of the computation (a few
/// dozen small numbers each; the largest single GMP request of a computation
/// is far below a megabyte). Only when the reserve itself is spent (one
/// request larger than what is left of it, or failures that go on after the
/// computation should have let go) is there nothing defined left to do: the
/// process then ends with a German message on stderr and abort(), which is
/// what GMP itself would have done at the first failure.
///
/// Outside failures the functions allocate with malloc, realloc and free, as
/// GMP's default ones do, so numbers made before or after installing them
/// mix freely.

#include <cstddef>
#include <cstdint>

/// Address space held for the arithmetic that follows an allocation failure
/// inside GMP.
inline constexpr std::size_t kGmpMemoryReserveBytes = std::size_t{64} << 20;

/// A computation starts only while at least this much of the reserve is
/// free (blocks that outlive a failure may keep a part of it).
inline constexpr std::size_t kGmpMemoryReserveMinimumFree = kGmpMemoryReserveBytes / 2;

/// Installs the program's memory functions into GMP (once; later calls do
/// nothing) and arms the reserve. Call at program start.
void InstallGmpMemoryFunctions();

/// Arms the reserve for the next computation: maps it if it is not mapped
/// yet, gives back its used pages and starts it from its beginning when no
/// block lives in it, and clears the exhausted mark. Called before each
/// computation and after a failed one. False when the reserve cannot be
/// mapped or less than kGmpMemoryReserveMinimumFree of it is free.
bool ArmGmpMemoryReserve();

/// True when a request inside GMP was met from the reserve since the last
/// arming: the running computation should end.
bool GmpMemoryExhausted();

/// Throws std::bad_alloc when GmpMemoryExhausted(): the check that a
/// computation makes between its cells.
void ThrowIfGmpMemoryExhausted();

/// True while the reserve is mapped and whole: nothing of it has been
/// handed out since it was last started from its beginning.
bool GmpMemoryReserveHeld();

/// The number of blocks handed out from the reserve and not yet freed.
std::size_t GmpMemoryReserveLiveBlocks();

/// The bytes of the reserve handed out since it was last started from its
/// beginning (freed blocks included: they come back only when it restarts).
std::size_t GmpMemoryReserveUsedBytes();

/// Test seam: allocation requests through the installed functions are
/// numbered from 1 from this call on, on every thread; the underlying
/// malloc or realloc fails for request FailAt and for the Count - 1 requests
/// after it (each of them is then met from the reserve). FailAt 0 fails
/// nothing and only counts.
void SetGmpAllocationFailure(std::uint64_t failAt, std::uint32_t count = 1);

/// Test seam: as SetGmpAllocationFailure, but numbers and fails only the
/// requests of the calling thread (for as long as it runs or until
/// ClearGmpAllocationFailure on it); the other threads' requests pass.
void SetGmpAllocationFailureOnThisThread(std::uint64_t failAt, std::uint32_t count = 1);

/// Test seam: the number of requests since the last SetGmpAllocationFailure.
std::uint64_t GmpAllocationRequests();

/// Test seam: ends the failing and the counting.
void ClearGmpAllocationFailure();
