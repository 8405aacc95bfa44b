/*
 * Keeps hooks in one function-local static vector, created on first use, and runs them in
 * registration order.
 */
#include "platform/tick_hooks.h"

#include <vector>

namespace {
std::vector<std::function<void()>>& Hooks() {
  static std::vector<std::function<void()>> hooks;
  return hooks;
}
}  // namespace

void AddTickHook(std::function<void()> hook) { Hooks().push_back(std::move(hook)); }

void RunTickHooks() {
  for (auto& hook : Hooks()) hook();
}

void ClearTickHooks() { Hooks().clear(); }
