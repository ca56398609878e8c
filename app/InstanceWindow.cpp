#include "app/InstanceWindow.h"

#include "app/AppMessages.h"
#include "app/AppWindow.h"
#include "app/InstanceChannel.h"
#include "base/bytes/ByteOrder.h"
#include "base/containers/CheckedAlloc.h"
#include "base/text/Strings.h"
#include "platform/Event.h"
#include "platform/ProcessId.h"
#include "platform/Thread.h"

// One message from another process, handed from the listening thread to the
// window's thread. The listening thread owns it and waits until done is
// set (or it is stopped), so the window's thread must not touch it after
// setting done.
struct LInstanceDelivery {
  LInstanceFrame frame;
  const uint8_t* payload = nullptr;
  int64_t result = 0;
  PlatformHandle done = nullptr;
};

namespace {

constexpr uint32_t kMsgInstanceDelivery = 0x8120;
// A sender that stalls mid-message is dropped after this long.
constexpr uint32_t kReadTimeoutMs = 5000;
constexpr uint32_t kAnswerTimeoutMs = 2000;

// Tells a program waiting on the system's own pipe (the related-programs
// channel) which process took the hand-off. The running copy writes its own
// id, which is the only id the pipe's reader can check against the kernel.
void AnnounceToLauncher() {
  LPipeEndpoint endpoint;
  if (!ConnectInstancePipe(kSystemInstanceKey, &endpoint)) return;
  uint32_t id = PlatformCurrentProcessId();
  uint8_t bytes[4];
  StoreLE32(bytes, id);
  WritePipeExact(&endpoint, bytes, sizeof bytes, 3000);
  endpoint.Close();
}

}  // namespace

class LInstanceServer final : public LInstancePipeServer {
 public:
  LInstanceServer(const char16_t* key, PlatformTarget window) : LInstancePipeServer(key), window(window) {
    SetName("InstanceWindow");
  }
  // The thread must end before this part of the object goes: it calls
  // HandleConnection, which the base destructor could no longer reach.
  ~LInstanceServer() override { StopAndWait(); }

 protected:
  void HandleConnection(LPipeEndpoint* endpoint) override {
    uint8_t header[kInstanceFrameHeaderSize];
    LInstanceDelivery delivery;
    uint8_t* payload = nullptr;
    if (ReadInstanceBytes(this, endpoint, header, sizeof header, kReadTimeoutMs) == 0 &&
        DecodeInstanceFrame(header, &delivery.frame)) {
      if (delivery.frame.size > 0) payload = static_cast<uint8_t*>(CheckedMalloc(delivery.frame.size));
      if (delivery.frame.size == 0 ||
          (payload && ReadInstanceBytes(this, endpoint, payload, delivery.frame.size, kReadTimeoutMs) == 0)) {
        delivery.payload = payload;
        Deliver(&delivery);
        uint8_t answer[8];
        StoreLE64(answer, static_cast<uint64_t>(delivery.result));
        WritePipeExact(endpoint, answer, sizeof answer, kAnswerTimeoutMs);
        if (delivery.frame.kind == kInstanceSend && delivery.frame.message == kMsgCopyData && delivery.result) {
          AnnounceToLauncher();
        }
      }
    }
    CheckedFree(payload);
    endpoint->Close();
  }

 private:
  // Waits for the window's thread to handle it; a stop leaves result 0.
  void Deliver(LInstanceDelivery* delivery) {
    delivery->done = PlatformCreateEvent(true, false);
    if (delivery->done &&
        PlatformPostMessage(window, kMsgInstanceDelivery, 0, reinterpret_cast<int64_t>(delivery)) &&
        WaitForHandle(delivery->done, kWaitInfinite) != LWaitResult::kSignalled) {
      delivery->result = 0;
    }
    PlatformCloseHandle(delivery->done);
    delivery->done = nullptr;
  }

  PlatformTarget window;
};

LInstanceWindow::~LInstanceWindow() { Destroy(); }

bool LInstanceWindow::Create(const char16_t* className, const char16_t* title) {
  if (target) return true;
  target = PlatformCreateTarget(Proc, this);
  if (!target) return false;
  char16_t key[kMaxPath];
  MakeInstanceWindowKey(key, className, title);
  server = CheckedNew<LInstanceServer>(key, target);
  if (!server || !server->CreateInstancePipe() || !server->Start(kThreadPriorityNormal)) {
    Destroy();
    return false;
  }
  return true;
}

void LInstanceWindow::SetOwner(LAppWindow* window) { owner = window; }

void LInstanceWindow::Destroy() {
  // The window goes first, so no delivery still queued can reach it; then
  // the listening thread stops and frees what it was waiting on.
  if (target) PlatformDestroyTarget(target);
  target = 0;
  delete server;
  server = nullptr;
  owner = nullptr;
}

int64_t LInstanceWindow::Proc(PlatformTarget, uint32_t message, uint64_t, int64_t lparam, void* context) {
  if (message != kMsgInstanceDelivery) return 0;
  static_cast<LInstanceWindow*>(context)->Deliver(reinterpret_cast<LInstanceDelivery*>(lparam));
  return 0;
}

void LInstanceWindow::Deliver(LInstanceDelivery* delivery) {
  const LInstanceFrame frame = delivery->frame;
  int64_t result = 0;
  bool closeSelf = false;
  switch (frame.kind) {
    case kInstanceSend:
      // Only the hand-off block goes on, to the owner, as the system's
      // window procedure forwards it; the block is checked there.
      if (frame.message == kMsgCopyData && owner) {
        LCopyData data{0, frame.size, delivery->payload};
        result = LAppWindow::Dispatch(owner, kMsgCopyData, 0, reinterpret_cast<int64_t>(&data));
      }
      break;
    case kInstancePostToOwner:
      // Another process may ask the main window to close, nothing else: a
      // message carrying a pointer must never come from outside.
      if (owner && owner->dialog && (frame.message == kMsgCloseRequest || frame.message == kMsgClose)) {
        result = PlatformPostMessage(owner->dialog, frame.message, 0, 0) ? 1 : 0;
      }
      break;
    case kInstancePostToSelf:
      // A close request ends this window (it is no longer found); anything
      // else is ignored.
      closeSelf = frame.message == kMsgClose;
      result = 1;
      break;
    default:
      break;
  }
  delivery->result = result;
  PlatformSetEvent(delivery->done);  // the delivery belongs to the listener again
  if (closeSelf) Destroy();
}
