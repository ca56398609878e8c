// The framework's window objects: each is bound to one dialog window made
// with WindowDialogProc; messages reach it through its handler list first
// and then its virtual operations.
#pragma once

#include <cstdint>

#include "platform/Menu.h"
#include "platform/Window.h"
#include "platform/controls/StandardControls.h"
#include "ui/layout/LayoutBox.h"

class LWindowBase;
class LHoverTracker;

// The arguments of the message a handler is offered.
struct LMessageArgs {
  uint64_t wparam = 0;
  int64_t lparam = 0;
};

// What a handler node carries: as a rule a control id (or control id << 16
// | command id), a command id or code, and a callback or flag.
struct LMessageHandlerData {
  uint64_t key = 0;
  uint64_t value = 0;
  uint64_t extra = 0;
};

// 0: not taken; 1: taken; any other value: the message's result, but later
// nodes are still asked.
using LMessageHandlerProc = int64_t (*)(LWindowBase* window, LMessageArgs* args, LMessageHandlerData* data);

struct LMessageHandler {
  LMessageHandler* next = nullptr;
  int32_t message = 0;
  LMessageHandlerProc handler = nullptr;
  LMessageHandlerData data;
};

// Offers the message to the list's nodes for it in order: a node answering
// 1 ends the walk with the last other non-zero answer before it (or 1);
// other non-zero answers are remembered; the last remembered one (or 0)
// is the result.
int64_t CallMessageHooks(LMessageHandler* head, LWindowBase* window, uint32_t message, LMessageArgs* args);

// The message a window object is handling now (0 between messages), for
// crash reports.
extern int32_t CurrentWindowMessage;

// Messages the framework posts to itself.
inline constexpr uint32_t kFirstShowRequest = WM_APP + 0x6A;
inline constexpr uint32_t kFirstShow = WM_APP + 0x6B;
inline constexpr uint32_t kMenuPopupShown = WM_APP + 0x6C;
inline constexpr int32_t IDHELP = 9;

// An object whose deletion waits until the message being handled is done:
// the framework's loops delete a window's deferred objects after each
// message they dispatch, first to last.
class LDeferredObject {
 public:
  virtual ~LDeferredObject() = default;
  LDeferredObject* next = nullptr;
};

class LWindowBase {
 public:
  LWindowBase() = default;
  virtual ~LWindowBase();
  LWindowBase(const LWindowBase&) = delete;
  LWindowBase& operator=(const LWindowBase&) = delete;

  virtual void OnInitDialog() {}
  virtual void OnDestroy() {}
  virtual void OnFirstShow() {}
  virtual bool OnOK() { return true; }
  virtual bool OnCancel() { return true; }
  virtual void OnHelp();
  virtual void OnUpdateControls() {}
  virtual void OnCommand(uint16_t id, uint32_t code) { (void)id, (void)code; }
  // IME composition messages a control of this window hands over first;
  // true takes them.
  virtual bool OnImeMessage(uint32_t message, uint64_t wparam, int64_t lparam) {
    return (void)message, (void)wparam, (void)lparam, false;
  }
  virtual void Close() { End(2); }
  virtual void End(int32_t result) { (void)result; }
  virtual void SavePlacement(const char16_t* section);
  // The menu bar of the bound window, or of the given one.
  virtual uint64_t GetMenu() { return PlatformGetMenu(hwnd); }
  virtual uint64_t GetMenuOf(PlatformWindow window) { return PlatformGetMenu(window); }
  virtual int32_t DialogProc(uint32_t message, uint64_t wparam, int64_t lparam);

  // Appends a node to the handler list; false (nothing added) when out of
  // memory.
  bool AddMessageHandler(uint32_t message, LMessageHandlerProc handler, uint64_t key, uint64_t value,
                         uint64_t extra);
  // Unlinks and frees the first node for the message with the handler;
  // false when there is none.
  bool RemoveMessageHandler(uint32_t message, LMessageHandlerProc handler);
  // The same for the first node whose key is also the one given.
  bool RemoveMessageHandlerWithKey(uint32_t message, LMessageHandlerProc handler, uint64_t key);
  LMessageHandler* Handlers() { return handlers_; }
  // Queues the object for deletion after the current message; deletes
  // what is queued.
  void DeferDelete(LDeferredObject* object);
  void DeleteDeferred();

  PlatformWindow hwnd = 0;
  uint8_t inInitDialog = 0;
  uint8_t darkTheme = 1;
  LDeferredObject* deferredDeletes = nullptr;
  // Set by AttachHoverTracker (ui/control/HoverTracker.h).
  LHoverTracker* hoverTracker = nullptr;

 private:
  LMessageHandler* handlers_ = nullptr;
};

class LWindow : public LWindowBase {
 public:
  LWindow() : rootBox(this) {}
  // Unbinds the window before the root box goes, so a late message never
  // reaches a half-destroyed object.
  ~LWindow() override;
  // Ends the dialog: OnDestroy runs now, so a later WM_DESTROY finds the
  // object unbound and does not run it again.
  void End(int32_t result) override;
  int32_t DialogProc(uint32_t message, uint64_t wparam, int64_t lparam) override;
  // Arranges the root box over the rectangle once it has rows.
  virtual void Layout(int32_t x, int32_t y, int32_t width, int32_t height);
  // Takes the dark nodes away and clears darkTheme; before the window
  // exists it only clears the flag, so the next WM_INITDIALOG themes the
  // controls.
  void DisableDarkTheme();

  LLayoutRootBox rootBox;
};

// The dialog procedure of every framework window; the object comes as the
// creation parameter (WM_INITDIALOG's lparam).
int64_t WindowDialogProc(PlatformWindow window, uint32_t message, uint64_t wparam, int64_t lparam);

// WM_COMMAND (controlId, notificationCode) becomes WM_COMMAND commandId.
bool MapNotificationToCommand(LWindowBase* window, uint16_t controlId, uint16_t commandId, uint16_t notificationCode);

// Opens a help topic of the program's help; the help viewer comes with the
// installation subsystem, until then nothing opens.
void OpenHelpTopic(const char16_t* topic);
