/*
 * Passes a yes-or-no question to the registered handler; loading the pointer once keeps a handler
 * removed meanwhile from being called as null.
 */
#include "app/UserConfirmation.h"

#include <atomic>

namespace {

std::atomic<LConfirmHandler> g_handler{nullptr};

}  // namespace

void SetConfirmHandler(LConfirmHandler handler) { g_handler.store(handler); }

bool AskUserToConfirm(const char16_t* text, const char16_t* caption) {
  LConfirmHandler handler = g_handler.load();
  return handler && handler(text, caption);
}
