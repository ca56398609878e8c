/*
 * Lets a second start find a running copy by trying to connect to its instance window. The
 * hand-off packs the arguments into one block and waits for the answer, while the close request
 * repeats short posts until no window is found. In both, the result of the send only tells whether
 * a window exists, not whether it accepted the message.
 */
#include "app/InstanceHandOff.h"

#include "app/AppMessages.h"
#include "app/HandOffBlock.h"
#include "app/InstanceChannel.h"
#include "base/containers/CheckedAlloc.h"
#include "base/system/CommandLineArgs.h"
#include "platform/Thread.h"

namespace {

bool Post(const char16_t* className, uint32_t kind, uint32_t message) {
  LInstanceFrame frame;
  frame.kind = kind;
  frame.message = message;
  return SendInstanceMessage(className, frame, nullptr, 2000, nullptr);
}

}  // namespace

bool HandOffToRunningInstance() {
  int32_t count = GetArgumentCount();
  if (count < 1) return Post(kInstanceWindowClass, kInstancePostToSelf, kMsgNoArguments);
  // Only what the block carries is read from the cache.
  const char16_t* arguments[kHandOffMaxArguments];
  int32_t sent = count < kHandOffMaxArguments ? count : kHandOffMaxArguments;
  for (int32_t i = 0; i < sent; ++i) arguments[i] = GetArgument(i);
  uint64_t size = 0;
  uint8_t* block = BuildHandOffBlock(sent, arguments, &size);
  if (!block) {
    // Memory ran out (counted): nothing is handed over, but a copy that
    // runs still ends this start instead of a second window opening.
    return Post(kInstanceWindowClass, kInstancePostToSelf, 0);
  }
  LInstanceFrame frame;
  frame.kind = kInstanceSend;
  frame.message = kMsgCopyData;
  frame.size = static_cast<uint32_t>(size);
  bool found = SendInstanceMessage(kInstanceWindowClass, frame, block, kHandOffAnswerTimeoutMs, nullptr);
  // The send has finished by now, answered or not, so the block is no longer needed.
  CheckedFree(block);
  return found;
}

void CloseRunningInstances() {
  bool foundAny = false;
  // The pauses add up to at most 18 x 300 + 500 = 5900 ms; waiting for answers comes on top.
  for (int round = 0; round < 18; ++round) {
    const char16_t* className = kInstanceWindowClass;
    if (!Post(className, kInstancePostToOwner, kMsgCloseRequest)) {
      className = kInstanceChainClass;
      if (!Post(className, kInstancePostToOwner, kMsgCloseRequest)) {
        if (foundAny) PlatformSleep(500);
        return;
      }
    }
    foundAny = true;
    // The owner is asked before the instance window itself, because that window forgets its owner
    // once it closes.
    Post(className, kInstancePostToOwner, kMsgClose);
    Post(className, kInstancePostToSelf, kMsgCloseRequest);
    Post(className, kInstancePostToSelf, kMsgClose);
    PlatformSleep(300);
  }
  PlatformSleep(500);
}
