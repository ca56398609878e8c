/*
 * Keeps the process's windows in one locked handle table and runs their whole life: classes,
 * creation, z-order, parent and owner links, messages and destruction. Sent messages go through
 * Deliver, which runs the call hooks and then CallChainFrom, which steps through the window's
 * subclasses to its procedure; posted ones travel through the window's message target and reach
 * Deliver by way of TargetProc. Records, lists and hooks are shared between threads and guarded by
 * WindowLock, which is not recursive. Functions ending in Locked expect it to be held, and it is
 * released before window procedures, hooks or enumeration callbacks run, because those call back
 * into this API.
 */
#include "platform/Window.h"

#include <algorithm>
#include <new>

#include "platform/Menu.h"
#include "platform/MessageQueueInternal.h"
#include "platform/Thread.h"
#include "platform/WindowInternal.h"

namespace {

// Slots of the window table: a handle is the slot index + 1 in its low 32
// bits and the slot's generation in the high ones, so a handle of a
// destroyed window never reaches a later occupant of its slot.
struct LSlot {
  // Starts at 1, so the first window of slot 0 has the handle 0x0000000100000001.
  uint32_t generation = 1;
  // Null while the slot waits in freeSlots for its next window.
  LWindowRecord* record = nullptr;
};

// One installed hook. It is called for events on the thread that installed it, which is what
// threadId records.
struct LHook {
  uint64_t id = 0;
  int32_t kind = 0;
  PlatformHookProc proc = nullptr;
  uint32_t threadId = 0;
};

// All state shared by the windows of every thread; each field below lock is read and written with
// lock held.
struct LWindowHandleTable {
  std::mutex lock;
  std::vector<LSlot> slots;
  // Used as a stack: the slot freed last is the first to be reused.
  std::vector<uint32_t> freeSlots;
  std::vector<PlatformWindow> topLevel;     // z-order, top first
  std::vector<LClassRecord*> classes;       // never freed while windows may use them
  std::vector<std::u16string> messageNames;  // index + 0xC000
  // Newest first, which is also the order in which CallWindowHooks runs them.
  std::vector<LHook> hooks;
  uint64_t lastHook = 0;
  // Incremented before use, so the first class gets 0xC001 and 0 stays free to mean failure.
  uint16_t lastAtom = 0xC000;
};

LWindowHandleTable& Table() {
  static LWindowHandleTable* table = new LWindowHandleTable;  // outlives every thread's clean-up
  return *table;
}

// Folds a to z and nothing else: u'e' becomes u'E', while accented letters stay as they are and
// must match exactly.
char16_t FoldAscii(char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c; }

// Compares without regard to ASCII case. The test of b[i] stops at b's terminator, so a shorter b
// is not read past its end; the last line rejects a longer b. "Edit" matches "EDIT" but neither
// "Ed" nor "Edits".
bool SameName(const std::u16string& a, const char16_t* b) {
  size_t i = 0;
  for (; i < a.size(); ++i) {
    if (!b[i] || FoldAscii(a[i]) != FoldAscii(b[i])) return false;
  }
  return b[i] == 0;
}

// Skips records with an empty name, which is how PlatformUnregisterClass marks a class as gone.
LClassRecord* FindClassLocked(const char16_t* name) {
  if (!name) return nullptr;
  for (LClassRecord* c : Table().classes) {
    if (!c->name.empty() && SameName(c->name, name)) return c;
  }
  return nullptr;
}

// Both the style bit and a parent handle are needed. A top-level window with an owner keeps that
// handle in owner instead, so it does not count as a child.
bool IsChildRecord(const LWindowRecord* r) { return (r->style & WS_CHILD) && r->parent; }

// Returns the z-ordered list the window belongs in: its parent's children or the top-level list.
// Null for message-only windows and when the parent no longer exists. The answer follows the
// current style and parent, so unlink a window before changing either. The pointer is good only
// while the lock is held.
std::vector<PlatformWindow>* SiblingListLocked(LWindowRecord* r) {
  if (r->messageOnly) return nullptr;
  if (IsChildRecord(r)) {
    LWindowRecord* p = FindWindowLocked(r->parent);
    return p ? &p->children : nullptr;
  }
  return &Table().topLevel;
}

// Accepts a null list, and leaves a list without the window unchanged.
void Unlink(std::vector<PlatformWindow>* list, PlatformWindow w) {
  if (!list) return;
  list->erase(std::remove(list->begin(), list->end(), w), list->end());
}

// Places the window in its sibling list: after insertAfter, or at the top
// (kWindowTop), the bottom (kWindowBottom) or topmost.
}  // namespace

// Also serves to move a window that is already listed: it is taken out first, so it cannot appear
// twice, and the insert position is looked up afterwards because erasing invalidates iterators.
void PlaceWindowLocked(LWindowRecord* r, PlatformWindow insertAfter) {
  std::vector<PlatformWindow>* list = SiblingListLocked(r);
  if (!list) return;
  Unlink(list, r->handle);
  // The style bit is settled before the position is chosen, since the search below reads it: a
  // window losing topmost must land under the remaining topmost ones.
  if (insertAfter == kWindowTopmost) r->exStyle |= WS_EX_TOPMOST;
  if (insertAfter == kWindowNoTopmost) r->exStyle &= ~WS_EX_TOPMOST;
  auto position = list->begin();
  if (insertAfter == kWindowBottom) {
    position = list->end();
  } else if (insertAfter == kWindowTop || insertAfter == kWindowTopmost ||
             insertAfter == kWindowNoTopmost) {
    // Topmost windows stay above the others.
    if (!(r->exStyle & WS_EX_TOPMOST)) {
      // With topmost T1 and T2 above A, placing B at the top gives T1, T2, B, A.
      while (position != list->end()) {
        LWindowRecord* s = FindWindowLocked(*position);
        if (!s || !(s->exStyle & WS_EX_TOPMOST)) break;
        ++position;
      }
    }
  } else {
    // An insertAfter that is not a sibling is not found, and the window then goes to the bottom.
    position = std::find(list->begin(), list->end(), insertAfter);
    // insert() puts the window before position, so step past the sibling to land behind it.
    if (position != list->end()) ++position;
  }
  list->insert(position, r->handle);
}

namespace {

LRect Offset(LRect rect, int32_t dx, int32_t dy) {
  return {rect.left + dx, rect.top + dy, rect.right + dx, rect.bottom + dy};
}

// A procedure chain call in progress on this thread, for PlatformDefSubclassProc.
struct LSubclassFrame {
  PlatformWindow window = 0;
  PlatformSubclassProc proc = nullptr;
  uint64_t id = 0;
  // The frame that was innermost before this one; frames live on the stack of CallChainFrom and
  // are linked through this.
  LSubclassFrame* outer = nullptr;
};
// Innermost subclass call running on this thread, or null outside any subclass procedure.
thread_local LSubclassFrame* t_frames = nullptr;

// Pushes a frame for the length of one subclass call and pops it on every way out, exceptions
// included. Calls nest strictly, so restoring outer is enough.
class LFrameScope {
 public:
  explicit LFrameScope(LSubclassFrame* frame) : frame_(frame) {
    frame_->outer = t_frames;
    t_frames = frame_;
  }
  ~LFrameScope() { t_frames = frame_->outer; }
  LFrameScope(const LFrameScope&) = delete;
  LFrameScope& operator=(const LFrameScope&) = delete;

 private:
  LSubclassFrame* frame_;
};

// Calls the subclass after (proc, id) in the window's chain (the first when
// proc is null), or the window procedure after the last.
int64_t CallChainFrom(PlatformWindow window, PlatformSubclassProc after, uint64_t afterId, uint32_t message,
                      uint64_t wparam, int64_t lparam) {
  // Entry and procedure are copied out under the lock, because the call itself is made without it
  // and may change the chain or destroy the window.
  LSubclassEntry next;
  PlatformWindowProc proc = nullptr;
  {
    std::lock_guard<std::mutex> hold(WindowLock());
    LWindowRecord* r = FindWindowLocked(window);
    if (!r) return 0;
    proc = r->proc;
    // With subclasses A and B in the list, a null after picks A, after A comes B (index 1), and
    // after B the index equals the size, which leads to the window procedure.
    size_t i = 0;
    if (after) {
      while (i < r->subclasses.size() && !(r->subclasses[i].proc == after && r->subclasses[i].id == afterId)) ++i;
      // A subclass removed while it ran passes straight to the procedure.
      i = i < r->subclasses.size() ? i + 1 : r->subclasses.size();
    }
    if (i < r->subclasses.size()) next = r->subclasses[i];
  }
  if (!next.proc) return proc ? proc(window, message, wparam, lparam) : 0;
  LSubclassFrame frame{window, next.proc, next.id, nullptr};
  LFrameScope scope(&frame);
  return next.proc(window, message, wparam, lparam, next.id, next.refData);
}

}  // namespace

// Copies the matching procedures first, so a hook may install or remove hooks while they run; one
// removed meanwhile is still called this time. A non-zero answer does not stop the rest, and with
// several of them refused holds the last.
void CallWindowHooks(int32_t kind, int32_t code, uint64_t wparam, int64_t lparam, int64_t* refused) {
  std::vector<PlatformHookProc> procs;
  {
    std::lock_guard<std::mutex> hold(WindowLock());
    uint32_t thread = PlatformCurrentThreadId();
    for (const LHook& h : Table().hooks) {
      if (h.kind == kind && h.threadId == thread) procs.push_back(h.proc);
    }
  }
  for (PlatformHookProc proc : procs) {
    int64_t answer = proc(code, wparam, lparam);
    if (refused && answer) *refused = answer;
  }
}

namespace {

// Sends on the owning thread: hooks, then the chain.
int64_t Deliver(PlatformWindow window, uint32_t message, uint64_t wparam, int64_t lparam) {
  // A quick test over the hooks of all threads that saves building the info when there are none;
  // CallWindowHooks then picks those of this thread.
  bool hooked = false;
  {
    std::lock_guard<std::mutex> hold(WindowLock());
    for (const LHook& h : Table().hooks) hooked |= h.kind == WH_CALLWNDPROC;
  }
  if (hooked) {
    // Lives on this stack frame, so a hook must not keep the pointer after it returns. Hook
    // answers are ignored here: a call hook can watch a message but not stop it.
    LCallWndProcInfo info{lparam, wparam, message, window};
    CallWindowHooks(WH_CALLWNDPROC, 0, 0, reinterpret_cast<int64_t>(&info), nullptr);
  }
  return CallChainFrom(window, nullptr, 0, message, wparam, lparam);
}

// The context is the window handle itself, not a record pointer. A message arriving after the
// window is gone fails the lookup in CallChainFrom and yields 0.
int64_t TargetProc(PlatformTarget, uint32_t message, uint64_t wparam, int64_t lparam, void* context) {
  return Deliver(reinterpret_cast<uintptr_t>(context), message, wparam, lparam);
}

// Needs WindowLock held, although its name does not say so. out is filled even when the answer is
// false, with null for a dead handle.
bool OnOwningThread(PlatformWindow window, LWindowRecord** out = nullptr) {
  LWindowRecord* r = FindWindowLocked(window);
  if (out) *out = r;
  return r && r->threadId == PlatformCurrentThreadId();
}

// Raising the generation is what makes old handles fail: after slot 0 goes from 1 to 2,
// 0x0000000100000001 no longer matches. The window must already be out of its sibling list, and
// its target and menu taken care of, since the record is deleted here.
void FreeRecordLocked(LWindowRecord* r) {
  LWindowHandleTable& table = Table();
  uint32_t index = static_cast<uint32_t>(r->handle & 0xFFFFFFFF) - 1;
  table.slots[index].record = nullptr;
  table.slots[index].generation++;
  table.freeSlots.push_back(index);
  ReleasePaintStateLocked(r);
  pixman_region32_fini(&r->update);
  pixman_region32_fini(&r->region);
  delete r;
}

// Lists a window before its descendants. P with children A and B, where A holds A1, gives P, A,
// A1, B; read backwards, every child comes before its parent.
void CollectForDestroyLocked(LWindowRecord* r, std::vector<PlatformWindow>* order) {
  order->push_back(r->handle);
  for (PlatformWindow c : r->children) {
    if (LWindowRecord* child = FindWindowLocked(c)) CollectForDestroyLocked(child, order);
  }
}

// Turns the message-only marker into "no parent", so that it is not looked up as a window.
PlatformWindow ResolveParentArg(PlatformWindow w) { return w == kWindowMessageOnly ? 0 : w; }

}  // namespace

// Locking it twice on one thread is an error. Do not hold it while calling the Platform functions
// here that take it themselves, or while sending.
std::mutex& WindowLock() { return Table().lock; }

// Splits the handle into slot index + 1 and generation. Zero, an index beyond the table, a stale
// generation and a free slot all give null. The record may be used only while the lock is held,
// unless something else keeps the window alive.
LWindowRecord* FindWindowLocked(PlatformWindow window) {
  uint32_t index = static_cast<uint32_t>(window & 0xFFFFFFFF);
  uint32_t generation = static_cast<uint32_t>(window >> 32);
  LWindowHandleTable& table = Table();
  if (index == 0 || index > table.slots.size()) return nullptr;
  const LSlot& slot = table.slots[index - 1];
  return slot.generation == generation ? slot.record : nullptr;
}

// The reference is to the live list, so copy what is needed before releasing the lock or calling
// anything that reorders windows.
const std::vector<PlatformWindow>& TopLevelWindowsLocked() { return Table().topLevel; }

bool IsInputMessage(uint32_t message) {
  return (message >= WM_KEYFIRST && message <= WM_KEYLAST) ||
         (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST) ||
         (message >= WM_NCMOUSEMOVE && message <= WM_NCRBUTTONUP);
}

// The branches run from the most specific style down, and the first match sets the side width. A
// sizable window with a caption gets 8, 31, 8, 8 (left, top, right, bottom), a fixed dialog frame
// with a caption 7, 30, 7, 7, and a maximised captioned window 0, 23, 0, 0.
LRect FrameInsets(uint32_t style, uint32_t exStyle) {
  // Sizes of the standard look at 96 dpi: sizing frame 4 and padding 4,
  // fixed frame 3 and padding 4, border 1, client edge 2, caption 23.
  int32_t side = 0;
  if ((style & WS_MAXIMIZE) && !(style & WS_CHILD) && (style & WS_CAPTION) == WS_CAPTION) {
    // A maximised window fills the work area with its caption and client
    // only: borders at the screen's edges would size nothing.
    side = 0;
  } else if (style & WS_THICKFRAME) {
    side = 8;
  } else if ((style & WS_DLGFRAME) || (exStyle & WS_EX_DLGMODALFRAME)) {
    side = 7;
  } else if (style & WS_BORDER) {
    side = 1;
  }
  // The edge styles add to the frame rather than replace it: a plain border with a client edge
  // gives 1 + 2 = 3.
  if (exStyle & WS_EX_CLIENTEDGE) side += 2;
  if (exStyle & WS_EX_STATICEDGE) side += 1;
  // WS_CAPTION is made of more than one bit, so the whole mask is compared; a border alone must
  // not count as a caption.
  int32_t caption = (style & WS_CAPTION) == WS_CAPTION ? 23 : 0;
  return {side, side + caption, side, side};
}

// A child's rect is relative to its parent's client area, a top-level one to the screen. This and
// ScreenClientRectLocked call each other up the parent chain: a child at left 10 in a client area
// starting at 108 is at 118.
LRect ScreenWindowRectLocked(const LWindowRecord* r) {
  if (!IsChildRecord(r)) return r->rect;
  const LWindowRecord* p = FindWindowLocked(r->parent);
  if (!p) return r->rect;
  LRect pc = ScreenClientRectLocked(p);
  return Offset(r->rect, pc.left, pc.top);
}

LRect ScreenClientRectLocked(const LWindowRecord* r) {
  LRect w = ScreenWindowRectLocked(r);
  LRect in = FrameInsets(r->style, r->exStyle);
  // A menu bar sits between the caption and the client area.
  if (r->menu && !IsChildRecord(r)) in.top += kMenuBarHeight;
  // The additional non-client space in ncExtra counts for child windows alone, as the menu bar
  // counts for top-level ones.
  if (IsChildRecord(r)) {
    in.left += r->ncExtra.left;
    in.top += r->ncExtra.top;
    in.right += r->ncExtra.right;
    in.bottom += r->ncExtra.bottom;
  }
  LRect c{w.left + in.left, w.top + in.top, w.right - in.right, w.bottom - in.bottom};
  // A window smaller than its frame gets an empty client area, not an inverted one: 10 wide with
  // sides of 8 gives left 8 and right 2, and right is raised to 8.
  if (c.right < c.left) c.right = c.left;
  if (c.bottom < c.top) c.bottom = c.top;
  return c;
}

// Climbs to the top-level window and returns r itself if it is one. Null when r is null or a
// parent on the way is gone.
LWindowRecord* RootLocked(LWindowRecord* r) {
  while (r && IsChildRecord(r)) r = FindWindowLocked(r->parent);
  return r;
}

// The window and all its parents must have WS_VISIBLE. Owners are not looked at, so a window can
// be visible while its owner is hidden.
bool IsVisibleLocked(const LWindowRecord* r) {
  while (r) {
    if (!(r->style & WS_VISIBLE) || r->messageOnly) return false;
    if (!IsChildRecord(r)) return true;
    r = FindWindowLocked(r->parent);
  }
  return false;
}

// Returns the new atom, or 0 for a missing name or procedure, a negative windowExtra, a failed
// allocation or a name already registered, compared without ASCII case.
uint16_t PlatformRegisterClass(const LWindowClass& windowClass) {
  if (!windowClass.name || !windowClass.name[0] || !windowClass.proc || windowClass.windowExtra < 0) return 0;
  std::lock_guard<std::mutex> hold(WindowLock());
  if (FindClassLocked(windowClass.name)) return 0;
  auto* c = new (std::nothrow) LClassRecord;
  if (!c) return 0;
  c->name = windowClass.name;
  c->atom = ++Table().lastAtom;
  c->proc = windowClass.proc;
  c->style = windowClass.style;
  c->windowExtra = windowClass.windowExtra;
  c->background = windowClass.background;
  c->drop = windowClass.drop;
  Table().classes.push_back(c);
  return c->atom;
}

bool PlatformUnregisterClass(const char16_t* name) {
  std::lock_guard<std::mutex> hold(WindowLock());
  LClassRecord* c = FindClassLocked(name);
  if (!c) return false;
  // Users are found by record pointer, and one live window of any thread is enough to refuse.
  for (const LSlot& slot : Table().slots) {
    if (slot.record && slot.record->windowClass == c) return false;
  }
  // The record stays (a stale pointer never dangles); only its name goes.
  c->name.clear();
  return true;
}

// The window enters the table hidden and complete enough to be found, then gets its message
// target, the creation hook, WM_NCCREATE and WM_CREATE, and is shown last. A refusal at any of
// these steps destroys it and returns 0, so procedures can receive destroy messages for a window
// whose creation they refused.
PlatformWindow PlatformCreateWindow(uint32_t exStyle, const char16_t* className, const char16_t* title,
                                    uint32_t style, int32_t x, int32_t y, int32_t width, int32_t height,
                                    PlatformWindow parent, uint64_t menuOrId, void* createParam) {
  static std::once_flag installed;
  // Done once per process, before the first window exists, so that TakePaintMessage can supply
  // paint messages to the queue.
  std::call_once(installed, [] { SetSynthesizedMessageSource(&TakePaintMessage); });
  const bool messageOnly = parent == kWindowMessageOnly;
  parent = ResolveParentArg(parent);
  auto* r = new (std::nothrow) LWindowRecord;
  if (!r) return 0;
  pixman_region32_init(&r->update);
  pixman_region32_init(&r->region);
  PlatformWindow handle = 0;
  {
    std::lock_guard<std::mutex> hold(WindowLock());
    LClassRecord* c = FindClassLocked(className);
    LWindowRecord* p = parent ? FindWindowLocked(parent) : nullptr;
    // Fails for an unknown class, a parent that is gone and a child without a parent. The record
    // is not in the table yet, so it is released by hand instead of through FreeRecordLocked.
    if (!c || (parent && !p) || ((style & WS_CHILD) && !p)) {
      pixman_region32_fini(&r->update);
      pixman_region32_fini(&r->region);
      delete r;
      return 0;
    }
    LWindowHandleTable& table = Table();
    uint32_t index;
    if (!table.freeSlots.empty()) {
      index = table.freeSlots.back();
      table.freeSlots.pop_back();
    } else {
      index = static_cast<uint32_t>(table.slots.size());
      table.slots.push_back({});
    }
    // Slot 0 in its second use, with generation 2, gives 0x0000000200000001.
    handle = (static_cast<uint64_t>(table.slots[index].generation) << 32) | (index + 1);
    table.slots[index].record = r;
    r->handle = handle;
    r->threadId = PlatformCurrentThreadId();
    r->windowClass = c;
    r->proc = c->proc;
    // WS_VISIBLE is held back until creation has succeeded; PlatformShowWindow at the end makes
    // the window visible.
    r->style = style & ~WS_VISIBLE;
    r->exStyle = exStyle;
    r->extra.assign(static_cast<size_t>(c->windowExtra), 0);
    if (title) r->text = title;
    r->messageOnly = messageOnly;
    // For a child, menuOrId becomes its id. For other windows it is not stored here and is just
    // handed on in the create structure.
    if (style & WS_CHILD) {
      r->parent = parent;
      r->id = static_cast<int64_t>(menuOrId);
    } else if (p) {
      // A top-level window's "parent" is its owner, always a top-level window.
      r->owner = RootLocked(p)->handle;
    }
    // A negative size counts as zero, so right and bottom do not fall below left and top.
    r->rect = {x, y, x + std::max(width, 0), y + std::max(height, 0)};
    if (messageOnly) r->rect = {};
    // Must follow the style, parent and messageOnly assignments, because the list and the position
    // are chosen from them.
    PlaceWindowLocked(r, kWindowTop);
  }
  // Created with the lock released. The handle is passed by value as the context, and
  // PlatformWindowOfTarget reads it back from there.
  PlatformTarget target = PlatformCreateTarget(
      &TargetProc, reinterpret_cast<void*>(static_cast<uintptr_t>(handle)), r->windowClass->drop);
  {
    // Other threads may already reach the window through enumeration.
    std::lock_guard<std::mutex> hold(WindowLock());
    r->target = target;
  }
  // Filled by position: height comes before width and y before x. It lives on this stack frame, so
  // hooks and procedures must copy what they want to keep.
  LCreateStruct cs{createParam, menuOrId, parent, height, width, y, x, style, title, className, exStyle};
  int64_t refused = 0;
  CallWindowHooks(WH_CBT, HCBT_CREATEWND, handle, reinterpret_cast<int64_t>(&cs), &refused);
  // The order matters: WM_NCCREATE refuses with 0, WM_CREATE with -1, and WM_CREATE is not sent
  // once an earlier step has refused.
  if (!target || refused || !PlatformSendMessage(handle, WM_NCCREATE, 0, reinterpret_cast<int64_t>(&cs)) ||
      PlatformSendMessage(handle, WM_CREATE, 0, reinterpret_cast<int64_t>(&cs)) == -1) {
    PlatformDestroyWindow(handle);
    return 0;
  }
  if (!PlatformIsWindow(handle)) return 0;  // destroyed while being created
  // A parent on another thread does not get this, as PlatformSendMessage delivers on the owning
  // thread alone.
  if (r->parent) PlatformSendMessage(parent, WM_PARENTNOTIFY, WM_CREATE, static_cast<int64_t>(handle));
  if (style & WS_VISIBLE) PlatformShowWindow(handle, SW_SHOW);
  return handle;
}

// Works in phases: ask the hooks, destroy owned windows, mark the whole subtree, send the destroy
// messages, then release each window. False for a dead handle, another thread's window, one
// already being destroyed or a refusal by a hook.
bool PlatformDestroyWindow(PlatformWindow window) {
  std::vector<PlatformWindow> order;
  std::vector<PlatformWindow> owned;
  {
    std::lock_guard<std::mutex> hold(WindowLock());
    LWindowRecord* r;
    if (!OnOwningThread(window, &r) || r->destroying) return false;
    // Windows do not list what they own, so all slots are searched. Handles are collected because
    // destroying needs the lock released.
    for (const LSlot& slot : Table().slots) {
      if (slot.record && slot.record->owner == window) owned.push_back(slot.record->handle);
    }
  }
  int64_t refused = 0;
  CallWindowHooks(WH_CBT, HCBT_DESTROYWND, window, 0, &refused);
  if (refused) return false;
  for (PlatformWindow w : owned) PlatformDestroyWindow(w);
  {
    std::lock_guard<std::mutex> hold(WindowLock());
    // Looked up again, since the hook or the procedures of owned windows may have destroyed this
    // window in the meantime.
    LWindowRecord* r = FindWindowLocked(window);
    if (!r || r->destroying) return false;
    CollectForDestroyLocked(r, &order);
    // From here on, a PlatformDestroyWindow call on any of these windows, for instance from a
    // WM_DESTROY handler, returns false instead of starting over.
    for (PlatformWindow w : order) FindWindowLocked(w)->destroying = true;
    // Tested before WS_VISIBLE is cleared below. The rect is already in the parent's client
    // coordinates, so it can be invalidated there as it stands.
    if (IsVisibleLocked(r) && IsChildRecord(r)) {
      if (LWindowRecord* p = FindWindowLocked(r->parent)) {
        LRect area = r->rect;
        InvalidateLocked(p, &area, true, true);
      }
    }
    r->style &= ~WS_VISIBLE;
  }
  for (PlatformWindow w : order) ForgetWindowInputState(w);
  // WM_DESTROY parent first, WM_NCDESTROY children first.
  for (PlatformWindow w : order) Deliver(w, WM_DESTROY, 0, 0);
  // The handles still resolve during both rounds, so procedures can read window data and
  // properties up to WM_NCDESTROY.
  for (auto it = order.rbegin(); it != order.rend(); ++it) Deliver(*it, WM_NCDESTROY, 0, 0);
  // Children first again: a child's sibling list sits in its parent's record, which must still
  // exist when the child is unlinked.
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    PlatformTarget target = 0;
    uint64_t menu = 0;
    {
      std::lock_guard<std::mutex> hold(WindowLock());
      LWindowRecord* r = FindWindowLocked(*it);
      if (!r) continue;
      // Taken out of the record under the lock, so PlatformTargetOfWindow returns 0 and new posts
      // fail before the target itself is destroyed.
      target = r->target;
      r->target = 0;
      menu = r->menu;
      r->menu = 0;
    }
    // A window's menu bar goes with it.
    if (menu) PlatformDestroyMenu(menu);
    // Queued messages go to their drop procedures, outside the window lock.
    PlatformDestroyTarget(target);
    std::lock_guard<std::mutex> hold(WindowLock());
    LWindowRecord* r = FindWindowLocked(*it);
    // Unlinking comes first because it needs the record that the next line deletes.
    Unlink(SiblingListLocked(r), r->handle);
    FreeRecordLocked(r);
  }
  return true;
}

// Stays true during destruction until the record is freed. For another thread's window the answer
// may be out of date on return.
bool PlatformIsWindow(PlatformWindow window) {
  std::lock_guard<std::mutex> hold(WindowLock());
  return FindWindowLocked(window) != nullptr;
}

uint32_t PlatformWindowThreadId(PlatformWindow window) {
  std::lock_guard<std::mutex> hold(WindowLock());
  LWindowRecord* r = FindWindowLocked(window);
  return r ? r->threadId : 0;
}

bool PlatformIsMessageOnlyWindow(PlatformWindow window) {
  std::lock_guard<std::mutex> hold(WindowLock());
  LWindowRecord* r = FindWindowLocked(window);
  return r && r->messageOnly;
}

// The handle from the context counts only if that window still names this target. A target taken
// from its window during destruction therefore gives 0.
PlatformWindow PlatformWindowOfTarget(PlatformTarget target) {
  if (!target) return 0;
  auto window = static_cast<PlatformWindow>(reinterpret_cast<uintptr_t>(PlatformTargetContext(target)));
  std::lock_guard<std::mutex> hold(WindowLock());
  LWindowRecord* r = FindWindowLocked(window);
  return r && r->target == target ? window : 0;
}

PlatformTarget PlatformTargetOfWindow(PlatformWindow window) {
  std::lock_guard<std::mutex> hold(WindowLock());
  LWindowRecord* r = FindWindowLocked(window);
  return r ? r->target : 0;
}

// Negative indexes name fixed fields, others are byte offsets into the class's extra bytes. Any
// thread may read. 0 also stands for a dead window or a bad index.
int64_t PlatformGetWindowLong(PlatformWindow window, int32_t index) {
  std::lock_guard<std::mutex> hold(WindowLock());
  LWindowRecord* r = FindWindowLocked(window);
  if (!r) return 0;
  switch (index) {
    case GWLP_WNDPROC:
      return reinterpret_cast<int64_t>(r->proc);
    case GWLP_HINSTANCE:
      return 0;
    case GWLP_HWNDPARENT:
      return static_cast<int64_t>(IsChildRecord(r) ? r->parent : r->owner);
    case GWLP_ID:
      return r->id;
    case GWL_STYLE:
      return r->style;
    case GWL_EXSTYLE:
      return r->exStyle;
    case GWLP_USERDATA:
      return r->userData;
    default:
      break;
  }
  // The full 8 bytes must fit: with 16 extra bytes, offset 8 is the last good one, and 9 fails
  // because 17 > 16.
  if (index < 0 || static_cast<size_t>(index) + 8 > r->extra.size()) return 0;
  int64_t value;
  // Copied byte by byte because the offset need not be aligned for an int64_t.
  std::copy_n(r->extra.data() + index, 8, reinterpret_cast<uint8_t*>(&value));
  return value;
}

// Returns the previous value; 0 can also mean failure. Style changes leave the switch by break so
// that WM_STYLECHANGED is sent after the lock is released, while the other cases return at once.
int64_t PlatformSetWindowLong(PlatformWindow window, int32_t index, int64_t value) {
  int64_t old = 0;
  uint32_t changedStyle = 0;
  {
    std::lock_guard<std::mutex> hold(WindowLock());
    LWindowRecord* r;
    // Only the owning thread changes a window, as with sending.
    if (!OnOwningThread(window, &r)) return 0;
    switch (index) {
      case GWLP_WNDPROC:
        if (!value) return 0;
        old = reinterpret_cast<int64_t>(r->proc);
        r->proc = reinterpret_cast<PlatformWindowProc>(value);
        return old;
      case GWLP_ID:
        old = r->id;
        r->id = value;
        return old;
      case GWLP_USERDATA:
        old = r->userData;
        r->userData = value;
        return old;
      case GWLP_HWNDPARENT:
        // A child changes parent through PlatformSetParent, which also moves it between sibling
        // lists.
        if (IsChildRecord(r)) return 0;
        old = static_cast<int64_t>(r->owner);
        r->owner = static_cast<PlatformWindow>(value);
        return old;
      case GWL_STYLE:
        old = r->style;
        // Visibility changes only through showing and hiding.
        r->style = (static_cast<uint32_t>(value) & ~WS_VISIBLE) | (r->style & WS_VISIBLE);
        // Serves just as a non-zero mark that a style was written.
        changedStyle = GWL_STYLE & 0xFF;
        break;
      case GWL_EXSTYLE:
        old = r->exStyle;
        r->exStyle = static_cast<uint32_t>(value);
        changedStyle = GWL_EXSTYLE & 0xFF;
        break;
      default:
        if (index < 0 || static_cast<size_t>(index) + 8 > r->extra.size()) return 0;
        std::copy_n(r->extra.data() + index, 8, reinterpret_cast<uint8_t*>(&old));
        std::copy_n(reinterpret_cast<const uint8_t*>(&value), 8, r->extra.data() + index);
        return old;
    }
  }
  if (changedStyle) {
    // lparam is 0, so handlers get no structure with the old and new styles and must read the
    // style themselves.
    PlatformSendMessage(window, WM_STYLECHANGED, static_cast<uint64_t>(index), 0);
  }
  return old;
}

int64_t PlatformCallWindowProc(PlatformWindowProc proc, PlatformWindow window, uint32_t message,
                               uint64_t wparam, int64_t lparam) {
  return proc ? proc(window, message, wparam, lparam) : 0;
}

// A subclass is identified by proc and id together. Setting the same pair again replaces refData
// and keeps its place in the chain.
bool PlatformSetWindowSubclass(PlatformWindow window, PlatformSubclassProc proc, uint64_t id,
                               uint64_t refData) {
  if (!proc) return false;
  std::lock_guard<std::mutex> hold(WindowLock());
  LWindowRecord* r;
  if (!OnOwningThread(window, &r)) return false;
  for (LSubclassEntry& e : r->subclasses) {
    if (e.proc == proc && e.id == id) {
      e.refData = refData;
      return true;
    }
  }
  // The newest goes to the front and so runs first: adding A and then B gives the order B, A,
  // window procedure.
  r->subclasses.insert(r->subclasses.begin(), {proc, id, refData});
  return true;
}

// May be called from inside the subclass being removed; a later PlatformDefSubclassProc in that
// call then goes straight to the window procedure.
bool PlatformRemoveWindowSubclass(PlatformWindow window, PlatformSubclassProc proc, uint64_t id) {
  std::lock_guard<std::mutex> hold(WindowLock());
  LWindowRecord* r;
  if (!OnOwningThread(window, &r)) return false;
  for (auto it = r->subclasses.begin(); it != r->subclasses.end(); ++it) {
    if (it->proc == proc && it->id == id) {
      r->subclasses.erase(it);
      return true;
    }
  }
  return false;
}

// Finds the innermost running subclass call for this window, passing over frames of other windows
// whose messages are nested inside it, and continues after that entry. Outside a subclass call for
// the window it returns 0.
int64_t PlatformDefSubclassProc(PlatformWindow window, uint32_t message, uint64_t wparam, int64_t lparam) {
  for (LSubclassFrame* f = t_frames; f; f = f->outer) {
    if (f->window == window) return CallChainFrom(window, f->proc, f->id, message, wparam, lparam);
  }
  return 0;
}

// Property names ignore ASCII case, and setting an existing one overwrites its value. Unlike
// subclassing, this works from any thread.
bool PlatformSetProp(PlatformWindow window, const char16_t* name, int64_t value) {
  if (!name || !name[0]) return false;
  std::lock_guard<std::mutex> hold(WindowLock());
  LWindowRecord* r = FindWindowLocked(window);
  if (!r) return false;
  for (auto& p : r->props) {
    if (SameName(p.first, name)) {
      p.second = value;
      return true;
    }
  }
  r->props.emplace_back(name, value);
  return true;
}

// 0 means either no such property or a stored 0.
int64_t PlatformGetProp(PlatformWindow window, const char16_t* name) {
  if (!name) return 0;
  std::lock_guard<std::mutex> hold(WindowLock());
  LWindowRecord* r = FindWindowLocked(window);
  if (!r) return 0;
  for (auto& p : r->props) {
    if (SameName(p.first, name)) return p.second;
  }
  return 0;
}

// Hands back the removed value, so a caller that stored a pointer can still release what it refers
// to.
int64_t PlatformRemoveProp(PlatformWindow window, const char16_t* name) {
  if (!name) return 0;
  std::lock_guard<std::mutex> hold(WindowLock());
  LWindowRecord* r = FindWindowLocked(window);
  if (!r) return 0;
  for (auto it = r->props.begin(); it != r->props.end(); ++it) {
    if (SameName(it->first, name)) {
      int64_t value = it->second;
      r->props.erase(it);
      return value;
    }
  }
  return 0;
}

// Goes through WM_SETTEXT, so the window's procedures decide what happens to the text. Null is
// sent as an empty string, and a call from another thread fails.
bool PlatformSetWindowText(PlatformWindow window, const char16_t* text) {
  return PlatformSendMessage(window, WM_SETTEXT, 0, reinterpret_cast<int64_t>(text ? text : u"")) != 0;
}

int32_t PlatformGetWindowText(PlatformWindow window, char16_t* buffer, int32_t size) {
  if (!buffer || size <= 0) return 0;
  // Ended up front, because a send to a dead or foreign window returns 0 without touching the
  // buffer.
  buffer[0] = 0;
  return static_cast<int32_t>(
      PlatformSendMessage(window, WM_GETTEXT, static_cast<uint64_t>(size), reinterpret_cast<int64_t>(buffer)));
}

// Runs the window's procedure directly and returns its answer. On any other thread it returns 0 at
// once and does not wait for the owner; use posting there.
int64_t PlatformSendMessage(PlatformWindow window, uint32_t message, uint64_t wparam, int64_t lparam) {
  {
    std::lock_guard<std::mutex> hold(WindowLock());
    if (!OnOwningThread(window)) return 0;
  }
  return Deliver(window, message, wparam, lparam);
}

// Works from any thread. Fails when the window is gone or has already lost its target during
// destruction.
bool PlatformPostWindowMessage(PlatformWindow window, uint32_t message, uint64_t wparam, int64_t lparam) {
  PlatformTarget target = PlatformTargetOfWindow(window);
  return target && PlatformPostMessage(target, message, wparam, lparam);
}

// For messages that carry something to be released. If the message is not queued, drop runs here
// on the calling thread, so after false the caller must not release the payload again.
bool PlatformPostWindowMessageOwned(PlatformWindow window, uint32_t message, uint64_t wparam, int64_t lparam,
                                   PlatformMessageDropProc drop) {
  PlatformTarget target = PlatformTargetOfWindow(window);
  if (target && PostMessageWithDrop(target, message, wparam, lparam, drop)) return true;
  if (drop) drop({target, message, wparam, lparam});
  return false;
}

// The number is the name's position in a list that does not shrink, so equal names, ignoring ASCII
// case, get the same number for the life of the process. Returns 0 for an empty name or once
// 0x3FFF names exist.
uint32_t PlatformRegisterWindowMessage(const char16_t* name) {
  if (!name || !name[0]) return 0;
  std::lock_guard<std::mutex> hold(WindowLock());
  std::vector<std::u16string>& names = Table().messageNames;
  for (size_t i = 0; i < names.size(); ++i) {
    if (SameName(names[i], name)) return kFirstRegisteredMessage + static_cast<uint32_t>(i);
  }
  if (names.size() >= 0x3FFF) return 0;
  names.emplace_back(name);
  return kFirstRegisteredMessage + static_cast<uint32_t>(names.size() - 1);
}

namespace {

// Input for a disabled window, or one under a disabled top-level window
// (an owner during its modal loop), goes nowhere.
bool InputBlockedLocked(PlatformWindow window) {
  // Follows parents, not owners: a disabled parent blocks its children, but a disabled owner does
  // not block the dialog it owns.
  LWindowRecord* r = FindWindowLocked(window);
  for (; r; r = IsChildRecord(r) ? FindWindowLocked(r->parent) : nullptr) {
    if (r->style & WS_DISABLED) return true;
  }
  return false;
}

// Shared peek that passes over input for disabled windows until it finds a message to report or
// the queue has no match.
bool PeekFiltered(LWindowMessage* out, PlatformWindow window, uint32_t minMessage, uint32_t maxMessage,
                  bool remove) {
  PlatformTarget target = 0;
  if (window) {
    target = PlatformTargetOfWindow(window);
    // Stops here for a dead window, since a zero target is what the peek below receives when no
    // window was asked for.
    if (!target) return false;
  }
  LPlatformMessage m;
  for (;;) {
    if (!PlatformPeekMessage(&m, target, minMessage, maxMessage, remove)) return false;
    LWindowMessage wm{m.target ? PlatformWindowOfTarget(m.target) : 0, m.message, m.wparam, m.lparam};
    if (IsInputMessage(m.message) && wm.window) {
      bool blocked;
      {
        std::lock_guard<std::mutex> hold(WindowLock());
        blocked = InputBlockedLocked(wm.window);
      }
      if (blocked) {
        // A blocked message that was just looked at is still queued; it is taken out, or the loop
        // would meet it again. Blocked input is thus lost even when remove is false.
        if (!remove) PlatformPeekMessage(&m, target, minMessage, maxMessage, true);
        continue;
      }
    }
    // Looking without removing leaves this unrecorded, so a message is noted when it is really
    // taken.
    if (remove) NoteRemovedMessage(wm);
    if (out) *out = wm;
    return true;
  }
}

}  // namespace

bool PlatformPeekWindowMessage(LWindowMessage* message, PlatformWindow window, uint32_t minMessage,
                               uint32_t maxMessage, bool remove) {
  return PeekFiltered(message, window, minMessage, maxMessage, remove);
}

// Returns false for quit, with window 0 and the quit message's own wparam and lparam. Input for a
// disabled window is dropped and the loop goes on to the next message.
bool PlatformGetWindowMessage(LWindowMessage* message) {
  for (;;) {
    LPlatformMessage m;
    if (!PlatformGetMessage(&m)) {
      if (message) *message = {0, WM_QUIT, m.wparam, m.lparam};
      return false;
    }
    LWindowMessage wm{m.target ? PlatformWindowOfTarget(m.target) : 0, m.message, m.wparam, m.lparam};
    if (IsInputMessage(m.message) && wm.window) {
      // The lock ends with this block, before NoteRemovedMessage is called.
      std::lock_guard<std::mutex> hold(WindowLock());
      if (InputBlockedLocked(wm.window)) continue;
    }
    NoteRemovedMessage(wm);
    if (message) *message = wm;
    return true;
  }
}

// Applies the same input check to a message fetched by other means. False tells the caller to
// discard it; messages without a live window give true and are not noted.
bool PlatformTakeWindowInput(const LPlatformMessage& m) {
  PlatformWindow window = m.target ? PlatformWindowOfTarget(m.target) : 0;
  if (!window) return true;
  LWindowMessage wm{window, m.message, m.wparam, m.lparam};
  if (IsInputMessage(m.message)) {
    std::lock_guard<std::mutex> hold(WindowLock());
    if (InputBlockedLocked(window)) return false;
  }
  NoteRemovedMessage(wm);
  return true;
}

// Sends the message back through the window's target, whose procedure TargetProc leads to Deliver.
// Returns 0 for messages without a window, dead windows and threads other than the owner.
int64_t PlatformDispatchWindowMessage(const LWindowMessage& message) {
  if (!message.window) return 0;
  PlatformTarget target = PlatformTargetOfWindow(message.window);
  if (!target) return 0;
  {
    std::lock_guard<std::mutex> hold(WindowLock());
    if (!OnOwningThread(message.window)) return 0;
  }
  return PlatformDispatchMessage({target, message.message, message.wparam, message.lparam});
}

bool PlatformSetWindowTimer(PlatformWindow window, uint64_t id, uint32_t periodMs) {
  PlatformTarget target = PlatformTargetOfWindow(window);
  return target && PlatformSetTimer(target, id, periodMs, nullptr);
}

bool PlatformKillWindowTimer(PlatformWindow window, uint64_t id) {
  PlatformTarget target = PlatformTargetOfWindow(window);
  return target && PlatformKillTimer(target, id);
}

// For a top-level window this gives the owner, unlike PlatformGetAncestor with GA_PARENT, which
// gives 0.
PlatformWindow PlatformGetParent(PlatformWindow window) {
  std::lock_guard<std::mutex> hold(WindowLock());
  LWindowRecord* r = FindWindowLocked(window);
  if (!r) return 0;
  return IsChildRecord(r) ? r->parent : r->owner;
}

// Take a button in dialog D, which is owned by main window M: GA_PARENT gives D, GA_ROOTOWNER
// gives M, and any other kind gives the top-level window, D.
PlatformWindow PlatformGetAncestor(PlatformWindow window, uint32_t kind) {
  std::lock_guard<std::mutex> hold(WindowLock());
  LWindowRecord* r = FindWindowLocked(window);
  if (!r) return 0;
  if (kind == GA_PARENT) return IsChildRecord(r) ? r->parent : 0;
  r = RootLocked(r);
  if (kind == GA_ROOTOWNER) {
    // Climbs by turns from owner to that owner's top-level window, and stops at the last one found
    // if an owner no longer exists.
    while (r && r->owner) {
      LWindowRecord* o = FindWindowLocked(r->owner);
      if (!o) break;
      r = RootLocked(o);
    }
  }
  return r ? r->handle : 0;
}

// Children and siblings are in z-order, so next means the one below and previous the one above.
// Message-only windows have no siblings and give 0 for those relations.
PlatformWindow PlatformGetWindow(PlatformWindow window, uint32_t relation) {
  std::lock_guard<std::mutex> hold(WindowLock());
  LWindowRecord* r = FindWindowLocked(window);
  if (!r) return 0;
  if (relation == GW_OWNER) return IsChildRecord(r) ? 0 : r->owner;
  if (relation == GW_CHILD) return r->children.empty() ? 0 : r->children.front();
  std::vector<PlatformWindow>* list = SiblingListLocked(r);
  if (!list || list->empty()) return 0;
  auto it = std::find(list->begin(), list->end(), window);
  switch (relation) {
    case GW_HWNDFIRST:
      return list->front();
    case GW_HWNDLAST:
      return list->back();
    case GW_HWNDNEXT:
      return it == list->end() || it + 1 == list->end() ? 0 : *(it + 1);
    case GW_HWNDPREV:
      return it == list->begin() || it == list->end() ? 0 : *(it - 1);
    default:
      return 0;
  }
}

// Moves a window under a new parent, or to the top level when parent is 0. The rect is not
// converted: a position of 10, 10 afterwards counts from the new parent's client area. Returns the
// old parent, so 0 means either failure or that it was a top-level window.
PlatformWindow PlatformSetParent(PlatformWindow window, PlatformWindow parent) {
  std::lock_guard<std::mutex> hold(WindowLock());
  LWindowRecord* r;
  if (!OnOwningThread(window, &r) || r->messageOnly) return 0;
  LWindowRecord* p = parent ? FindWindowLocked(parent) : nullptr;
  if (parent && !p) return 0;
  // Starts at the new parent itself, so a window can become a child neither of itself nor of one
  // of its descendants.
  for (LWindowRecord* a = p; a; a = IsChildRecord(a) ? FindWindowLocked(a->parent) : nullptr) {
    if (a == r) return 0;  // no cycles
  }
  PlatformWindow old = IsChildRecord(r) ? r->parent : 0;
  // Must come before style and parent change, because the old list is found through them;
  // PlaceWindowLocked below then finds the new one.
  Unlink(SiblingListLocked(r), window);
  if (p) {
    r->style |= WS_CHILD;
    r->parent = parent;
  } else {
    r->style &= ~WS_CHILD;
    r->parent = 0;
  }
  ReleasePaintStateLocked(r);
  PlaceWindowLocked(r, kWindowTop);
  return old;
}

// True at any depth, but not for the window itself. Owned windows are not children.
bool PlatformIsChild(PlatformWindow parent, PlatformWindow window) {
  std::lock_guard<std::mutex> hold(WindowLock());
  LWindowRecord* r = FindWindowLocked(window);
  while (r && IsChildRecord(r)) {
    if (r->parent == parent) return true;
    r = FindWindowLocked(r->parent);
  }
  return false;
}

// Searches direct children alone, in z-order, and returns the first match when ids repeat.
PlatformWindow PlatformGetDlgItem(PlatformWindow parent, int32_t id) {
  std::lock_guard<std::mutex> hold(WindowLock());
  LWindowRecord* p = FindWindowLocked(parent);
  if (!p) return 0;
  for (PlatformWindow c : p->children) {
    LWindowRecord* r = FindWindowLocked(c);
    if (r && r->id == id) return c;
  }
  return 0;
}

namespace {

// Same order as CollectForDestroyLocked, but without r itself.
void CollectDescendantsLocked(LWindowRecord* r, std::vector<PlatformWindow>* out) {
  for (PlatformWindow c : r->children) {
    out->push_back(c);
    if (LWindowRecord* child = FindWindowLocked(c)) CollectDescendantsLocked(child, out);
  }
}

}  // namespace

// Walks a list copied beforehand, with the lock released, so the callback may create, destroy or
// reorder windows. Windows created meanwhile are not visited, and a callback returning false ends
// the walk.
void PlatformEnumChildWindows(PlatformWindow parent, PlatformEnumWindowsProc proc, int64_t param) {
  std::vector<PlatformWindow> list;
  {
    std::lock_guard<std::mutex> hold(WindowLock());
    LWindowRecord* p = FindWindowLocked(parent);
    if (!p) return;
    CollectDescendantsLocked(p, &list);
  }
  // A window destroyed by an earlier callback is skipped.
  for (PlatformWindow w : list) {
    if (PlatformIsWindow(w) && !proc(w, param)) return;
  }
}

void PlatformEnumThreadWindows(uint32_t threadId, PlatformEnumWindowsProc proc, int64_t param) {
  std::vector<PlatformWindow> list;
  {
    std::lock_guard<std::mutex> hold(WindowLock());
    // Message-only windows are not in this list and so are not reported.
    for (PlatformWindow w : Table().topLevel) {
      LWindowRecord* r = FindWindowLocked(w);
      if (r && r->threadId == threadId) list.push_back(w);
    }
  }
  for (PlatformWindow w : list) {
    if (PlatformIsWindow(w) && !proc(w, param)) return;
  }
}

// Returns the topmost match among top-level windows of all threads. A null argument matches
// anything; the class name ignores ASCII case, while the title must match exactly.
PlatformWindow PlatformFindWindow(const char16_t* className, const char16_t* title) {
  std::lock_guard<std::mutex> hold(WindowLock());
  for (PlatformWindow w : Table().topLevel) {
    LWindowRecord* r = FindWindowLocked(w);
    if (!r) continue;
    if (className && !SameName(r->windowClass->name, className)) continue;
    if (title && r->text != title) continue;
    return w;
  }
  return 0;
}

// The hook belongs to the calling thread and goes in front of older ones. Ids count up from 1 and
// are not reused, so 0 is free to report a missing procedure or another kind.
uint64_t PlatformSetWindowsHook(int32_t kind, PlatformHookProc proc) {
  if (!proc || (kind != WH_CBT && kind != WH_CALLWNDPROC)) return 0;
  std::lock_guard<std::mutex> hold(WindowLock());
  LWindowHandleTable& table = Table();
  table.hooks.insert(table.hooks.begin(), {++table.lastHook, kind, proc, PlatformCurrentThreadId()});
  return table.lastHook;
}

// Looks up by id alone, so any thread may remove a hook, whichever thread installed it.
bool PlatformUnhookWindowsHook(uint64_t hook) {
  std::lock_guard<std::mutex> hold(WindowLock());
  std::vector<LHook>& hooks = Table().hooks;
  for (auto it = hooks.begin(); it != hooks.end(); ++it) {
    if (it->id == hook) {
      hooks.erase(it);
      return true;
    }
  }
  return false;
}
