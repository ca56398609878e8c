/*
 * Carries codes and copied data from any thread to a handler on the thread that owns its hidden
 * window. The sender packs size and bytes into one heap block, and the message owns that block
 * once it is posted. It is freed after delivery by HandlerProc, or by DropBlock when the message
 * is discarded undelivered.
 */
#include "base/threads/QueuedNotify.h"

#include <cstring>

#include "base/containers/CheckedAlloc.h"

namespace {

// A posted block: the size, then the bytes.
uint8_t* BlockOf(int64_t lparam) { return reinterpret_cast<uint8_t*>(lparam); }

uint64_t BlockSize(const uint8_t* block) {
  uint64_t size;
  std::memcpy(&size, block, sizeof size);
  return size;
}

int64_t HandlerProc(PlatformTarget, uint32_t message, uint64_t wparam, int64_t lparam, void* context) {
  auto* handler = static_cast<LQueuedNotifyDataHandler*>(context);
  uint32_t code = static_cast<uint32_t>(wparam);
  if (message == kNotifyDataMessage) {
    uint8_t* block = BlockOf(lparam);
    // The handler sees only the payload, which begins 8 bytes into the block, after the size.
    if (handler && block) handler->OnNotify(code, block + sizeof(uint64_t), BlockSize(block));
    CheckedFree(block);
  } else if (message == kNotifyCodeMessage) {
    if (handler) handler->OnNotify(code, nullptr, static_cast<uint64_t>(lparam));
  }
  return 0;
}

// A block nobody will deliver (the window destroyed, its thread ended).
void DropBlock(const LPlatformMessage& message) {
  // Only data messages own memory; the lparam of a bare code is a plain number and must not be
  // freed.
  if (message.message == kNotifyDataMessage) CheckedFree(BlockOf(message.lparam));
}

}  // namespace

LQueuedNotifyDataHandler::LQueuedNotifyDataHandler() {
  window = PlatformCreateTarget(HandlerProc, this, DropBlock);
}

LQueuedNotifyDataHandler::~LQueuedNotifyDataHandler() {
  // Destroying the target hands every queued message of it to DropBlock.
  PlatformDestroyTarget(window);
  window = 0;
}

void DeliverQueuedMessages(PlatformTarget target, uint32_t minMessage, uint32_t maxMessage) {
  if (!target) return;
  LPlatformMessage message;
  while (PlatformPeekMessage(&message, target, minMessage, maxMessage, true)) {
    if (message.message == kMessageQuit) {
      // The peek has already removed the quit message, so it is posted again with its exit code
      // for the thread's main loop. Returning at once keeps this loop from picking it up again.
      PlatformPostQuitMessage(static_cast<int32_t>(message.wparam));
      return;
    }
    PlatformDispatchMessage(message);
  }
}

void LQueuedNotifyDataHandler::DeliverPending() {
  // The two message numbers are adjacent, so this range covers both kinds in queue order and
  // nothing else.
  DeliverQueuedMessages(window, kNotifyDataMessage, kNotifyCodeMessage);
}

void PostNotifyBlock(PlatformTarget window, uint32_t code, const void* data, uint64_t size) {
  // The size limit also keeps the addition of the 8-byte header below from overflowing.
  if (!data || size > kQueuedNotifyMaxBytes || !window) return;
  auto* block = static_cast<uint8_t*>(CheckedMalloc(size + sizeof(uint64_t)));
  if (!block) return;
  std::memcpy(block, &size, sizeof size);
  std::memcpy(block + sizeof size, data, size);
  // A successful post hands the block to the receiver, which may free it at once, so it must not
  // be touched afterwards. After a failed post it still belongs to this function.
  if (!PlatformPostMessage(window, kNotifyDataMessage, code, reinterpret_cast<int64_t>(block))) {
    CheckedFree(block);
  }
}

void PostQueuedNotifyData(LQueuedNotifyDataHandler* handler, uint32_t code, const void* data, uint64_t size) {
  if (handler) PostNotifyBlock(handler->Window(), code, data, size);
}

bool PostNotifyCode(PlatformTarget window, uint32_t code, int64_t value) {
  return window && PlatformPostMessage(window, kNotifyCodeMessage, code, value);
}
