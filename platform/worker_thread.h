#pragma once
/// Starts detached worker threads with a requested stack size.

#include <cstddef>
#include <functional>

/// The requested stack size raised to what the platform needs at least.
std::size_t EffectiveStackSize(std::size_t requested);

/// Runs Body on a new detached thread whose stack is at least Requested bytes
/// (raised to the platform minimum). Returns false when no thread could be
/// created; Body is then not run.
bool StartDetachedThread(std::size_t requested, std::function<void()> body);
