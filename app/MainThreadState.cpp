/*
 * Keeps three separate atomic numbers that one thread sets and others may read for a report.
 * Relaxed order is enough, because no other data is published through them.
 */
#include "app/MainThreadState.h"

#include <atomic>

namespace {

// Written by the user-interface thread, read by whichever thread composes a
// report.
std::atomic<int32_t> g_activity{kActivityStartup};
std::atomic<int32_t> g_lastCommand{5};
std::atomic<uint32_t> g_message{0};

}  // namespace

void SetMainActivity(int32_t activity) { g_activity.store(activity, std::memory_order_relaxed); }
int32_t MainActivity() { return g_activity.load(std::memory_order_relaxed); }
int32_t LastMainCommand() { return g_lastCommand.load(std::memory_order_relaxed); }

int32_t BeginMainCommand(uint16_t commandId) {
  return g_activity.exchange(commandId, std::memory_order_relaxed);
}

void EndMainCommand(int32_t previousActivity) {
  // Must come before the restore, while the activity still holds the command's id: command 100
  // begun from idle becomes the last command.
  if (previousActivity == kActivityIdle) g_lastCommand.store(MainActivity(), std::memory_order_relaxed);
  SetMainActivity(previousActivity);
}

void SetCurrentMainMessage(uint32_t message) { g_message.store(message, std::memory_order_relaxed); }
uint32_t CurrentMainMessage() { return g_message.load(std::memory_order_relaxed); }
