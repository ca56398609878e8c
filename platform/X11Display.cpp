/*
 * Shows the layer's top-level windows on an X server and turns X events into the layer's input.
 * The thread that opens the display runs it: Pump drains events through HandleEvent, and
 * BeforeBlock calls SyncWindows, which compares the window records with the list of X windows,
 * creates, moves, maps or destroys them, and presents changed surfaces. WindowLock guards the
 * records, g_lock the X window list and g_retireLock the shared surfaces waiting to be detached;
 * g_lock is taken before WindowLock where both are held. Once the connection breaks g_lost is set,
 * and the entry points stop making X requests.
 */
#include "platform/X11Display.h"

#include <X11/Xatom.h>
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/Xcursor/Xcursor.h>
#include <X11/cursorfont.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xrandr.h>
#include <cairo.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

#include "platform/CodePage.h"
#include "platform/ImageCursor.h"
#include "platform/MessageQueueInternal.h"
#include "platform/OffscreenDisplay.h"
#include "platform/SessionEndSignal.h"
#include "platform/Thread.h"
#include "platform/WindowInput.h"
#include "platform/WindowInternal.h"
#include "platform/X11DndInternal.h"

namespace {

// One X window per shown top-level or popup window of the layer.
struct LXWindow {
  PlatformWindow window = 0;
  Window xid = 0;
  // Fixed when the X window is created. Such a window is placed by us and left alone by the window
  // manager.
  bool overrideRedirect = false;
  bool mapped = false;      // asked
  bool viewable = false;    // MapNotify seen
  bool iconic = false;
  bool maximized = false;   // _NET_WM_STATE as last asked
  // Compared with the layer's rectangle to find what to ask for, and with each ConfigureNotify to
  // tell our own changes from the window manager's.
  LRect rect;               // what the server was last asked for
  // Move and size requests not yet answered; it lets HandleEvent drop answers that a later request
  // has overtaken.
  int pendingConfigures = 0;
  std::u16string title;
  PlatformWindow owner = 0;
  // The root's drawn count at the last present. All bits set is a value no real count has reached,
  // so a new window differs from its record at once.
  uint64_t drawn = ~uint64_t{0};
  bool exposed = false;
  // The shared image the surface is copied into (MIT-SHM).
  XImage* image = nullptr;
  // shmaddr is null while no segment is in use, which ReleaseImage relies on.
  XShmSegmentInfo shm{};
};

// PlatformOpenX11Display fills this by position, so the order here and there must stay the same.
struct LAtoms {
  Atom wmProtocols, wmDelete, netWmName, utf8, motifHints, netWmPid, netWorkArea, netWmState, netWmStateHidden,
      netWmWindowType, typeNormal, typeDialog, typePopupMenu, netActiveWindow, netWmIcon, netWmMoveResize,
      netWmStateMaxVert, netWmStateMaxHorz, netSupportingWmCheck;
};

struct LX11 {
  Display* display = nullptr;
  int screen = 0;
  Window root = 0;
  Visual* visual = nullptr;
  int depth = 0;
  Colormap colormap = 0;
  GC gc = nullptr;
  // What the server offered at opening. A refusal later on is kept apart, in g_shmFailed.
  bool shm = false;
  LAtoms atoms{};
  std::vector<LXWindow> windows;
  LDisplayPump pump;
  PlatformWindow focused = 0;  // the window we last gave the X focus
  Window grabbed = 0;          // the pointer grab while the layer has a capture
  // The id last put on the windows, so the server is asked again on a change alone.
  uint32_t cursor = 0;
  // Layer cursor ids with the X cursors made for them; CursorFor adds to it and drops image
  // cursors that are gone.
  std::vector<std::pair<uint32_t, Cursor>> cursors;
};

std::mutex g_lock;  // over g_x's window list for the look-ups of other threads
LX11* g_x = nullptr;
std::atomic<bool> g_lost{false};
// Nothing here clears it again: after one refusal the process presents through XPutImage, even on
// a display opened later.
std::atomic<bool> g_shmFailed{false};
std::atomic<uint64_t> g_presents{0};
// _NET_WM_ICON's cardinals: width, height, then ARGB rows, per size.
std::vector<unsigned long> g_icon;

int OnXError(Display*, XErrorEvent* error) {
  // A request on a window that went meanwhile is harmless; a refused shared
  // memory segment sends presenting to XPutImage.
  if (error->request_code > 127) g_shmFailed = true;
  return 0;
}

int OnXIOError(Display*) {
  // Xlib goes on to the exit handler after this, so the flag is already up when that runs.
  g_lost = true;
  return 0;
}

// Called instead of Xlib's exit: the broken connection ends the session the
// way a logout does, so the placement is saved and the run ends with 0.
void OnXIOErrorExit(Display*, void*) {
  g_lost = true;
  PlatformRaiseSessionEnd();
}

// The pointer goes into the vector, so it is good until a window is added or erased. Null when the
// layer's window has no X window.
LXWindow* FindX(PlatformWindow w) {
  for (LXWindow& x : g_x->windows) {
    if (x.window == w) return &x;
  }
  return nullptr;
}

LXWindow* FindXid(Window xid) {
  for (LXWindow& x : g_x->windows) {
    if (x.xid == xid) return &x;
  }
  return nullptr;
}

// Keysyms (the unshifted level) to virtual keys; extended keys carry the bit.
struct LKeysymKey {
  // One row of the table for keys that do not lie in a regular run. Keys that share a virtual key
  // are told apart by scan code or by the extended bit.
  KeySym keysym;
  uint32_t vk;
  uint32_t scan;  // 0: the layer's own for the key
  bool extended;
};

// Both Shift keys give VK_SHIFT with scan codes 0x2A and 0x36; both Control keys give 0x1D and
// differ in the extended bit. The keypad's Enter is VK_RETURN with that bit set.
constexpr LKeysymKey kKeysyms[] = {
    {XK_Return, VK_RETURN, 0, false}, {XK_KP_Enter, VK_RETURN, 0x1C, true}, {XK_Escape, VK_ESCAPE, 0, false},
    {XK_BackSpace, VK_BACK, 0, false}, {XK_Tab, VK_TAB, 0, false}, {XK_ISO_Left_Tab, VK_TAB, 0, false},
    {XK_space, VK_SPACE, 0, false}, {XK_Shift_L, VK_SHIFT, 0x2A, false}, {XK_Shift_R, VK_SHIFT, 0x36, false},
    {XK_Control_L, VK_CONTROL, 0x1D, false}, {XK_Control_R, VK_CONTROL, 0x1D, true},
    {XK_Alt_L, VK_MENU, 0x38, false}, {XK_Meta_L, VK_MENU, 0x38, false}, {XK_Alt_R, VK_MENU, 0x38, true},
    {XK_ISO_Level3_Shift, VK_MENU, 0x38, true}, {XK_Super_L, 0x5B, 0, false}, {XK_Super_R, 0x5C, 0, false},
    {XK_Menu, 0x5D, 0, false}, {XK_Caps_Lock, VK_CAPITAL, 0, false}, {XK_Num_Lock, 0x90, 0, false},
    {XK_Scroll_Lock, 0x91, 0, false}, {XK_Pause, VK_PAUSE, 0, false}, {XK_Print, 0x2C, 0, false},
    {XK_Home, VK_HOME, 0, false}, {XK_Left, VK_LEFT, 0, false}, {XK_Up, VK_UP, 0, false},
    {XK_Right, VK_RIGHT, 0, false}, {XK_Down, VK_DOWN, 0, false}, {XK_Prior, VK_PRIOR, 0, false},
    {XK_Next, VK_NEXT, 0, false}, {XK_End, VK_END, 0, false}, {XK_Insert, VK_INSERT, 0, false},
    {XK_Delete, VK_DELETE, 0, false}, {XK_KP_Home, VK_HOME, 0x47, false}, {XK_KP_Left, VK_LEFT, 0x4B, false},
    {XK_KP_Up, VK_UP, 0x48, false}, {XK_KP_Right, VK_RIGHT, 0x4D, false}, {XK_KP_Down, VK_DOWN, 0x50, false},
    {XK_KP_Prior, VK_PRIOR, 0x49, false}, {XK_KP_Next, VK_NEXT, 0x51, false}, {XK_KP_End, VK_END, 0x4F, false},
    {XK_KP_Insert, VK_INSERT, 0x52, false}, {XK_KP_Delete, VK_DELETE, 0x53, false},
    {XK_KP_Multiply, 0x6A, 0, false}, {XK_KP_Add, 0x6B, 0, false}, {XK_KP_Subtract, 0x6D, 0, false},
    {XK_KP_Decimal, 0x6E, 0, false}, {XK_KP_Divide, 0x6F, 0, true}, {XK_minus, 0xBD, 0, false},
    {XK_equal, 0xBB, 0, false}, {XK_bracketleft, 0xDB, 0, false}, {XK_bracketright, 0xDD, 0, false},
    {XK_backslash, 0xDC, 0, false}, {XK_semicolon, 0xBA, 0, false}, {XK_apostrophe, 0xDE, 0, false},
    {XK_grave, 0xC0, 0, false}, {XK_comma, 0xBC, 0, false}, {XK_period, 0xBE, 0, false},
    {XK_slash, 0xBF, 0, false},
};

// Tries the consecutive runs first, then the table. False means the layer has no such key and the
// event is dropped.
bool KeyFromKeysym(KeySym keysym, LInput* in) {
  if (keysym >= XK_a && keysym <= XK_z) {
    // XK_c is two past XK_a, so it gives 'C'.
    in->virtualKey = static_cast<uint32_t>('A' + (keysym - XK_a));
    return true;
  }
  if (keysym >= XK_0 && keysym <= XK_9) {
    in->virtualKey = static_cast<uint32_t>('0' + (keysym - XK_0));
    return true;
  }
  if (keysym >= XK_KP_0 && keysym <= XK_KP_9) {
    // The keypad digits have virtual keys of their own from 0x60: XK_KP_5 gives 0x65, not '5'.
    in->virtualKey = static_cast<uint32_t>(0x60 + (keysym - XK_KP_0));
    return true;
  }
  if (keysym >= XK_F1 && keysym <= XK_F24) {
    in->virtualKey = static_cast<uint32_t>(VK_F1 + (keysym - XK_F1));
    return true;
  }
  for (const LKeysymKey& k : kKeysyms) {
    if (k.keysym != keysym) continue;
    in->virtualKey = k.vk;
    in->scanCode = k.scan;
    if (k.extended) in->flags |= KEYEVENTF_EXTENDEDKEY;
    return true;
  }
  return false;
}

void ReleaseImage(LXWindow* x) {
  if (!x->image) return;
  if (x->shm.shmaddr) {
    XShmDetach(g_x->display, &x->shm);
    // The server must have handled the detach before our side lets go of the memory.
    XSync(g_x->display, False);
    shmdt(x->shm.shmaddr);
    x->shm = {};
  }
  XDestroyImage(x->image);
  x->image = nullptr;
}

// A shared image of the size, or null (presenting then goes through XPutImage).
XImage* SharedImage(LXWindow* x, int w, int h) {
  // Null sends Present to XPutImage.
  if (!g_x->shm || g_shmFailed) return nullptr;
  // While the size stays the same the segment is used again; a new size replaces it.
  if (x->image && x->image->width == w && x->image->height == h) return x->image;
  ReleaseImage(x);
  XImage* image = XShmCreateImage(g_x->display, g_x->visual, g_x->depth, ZPixmap, nullptr, &x->shm, w, h);
  if (!image) return nullptr;
  x->shm.shmid = shmget(IPC_PRIVATE, static_cast<size_t>(image->bytes_per_line) * h, IPC_CREAT | 0600);
  // A failure here does not set g_shmFailed, so the next present tries again.
  if (x->shm.shmid < 0) {
    XDestroyImage(image);
    x->shm = {};
    return nullptr;
  }
  x->shm.shmaddr = image->data = static_cast<char*>(shmat(x->shm.shmid, nullptr, 0));
  x->shm.readOnly = False;
  // shmat fails with -1, not null. XShmAttach merely queues its request, so a true result does not
  // yet mean the server agreed.
  bool attached = x->shm.shmaddr != reinterpret_cast<char*>(-1) && XShmAttach(g_x->display, &x->shm);
  // Brings a refusal in now: OnXError then sets g_shmFailed before it is read below.
  XSync(g_x->display, False);
  // Removed now: the segment goes when both sides detach, even after a crash.
  shmctl(x->shm.shmid, IPC_RMID, nullptr);
  if (!attached || g_shmFailed) {
    if (x->shm.shmaddr != reinterpret_cast<char*>(-1)) shmdt(x->shm.shmaddr);
    image->data = nullptr;
    XDestroyImage(image);
    x->shm = {};
    // Segments that cannot be shared once are not tried again for each frame.
    g_shmFailed = true;
    return nullptr;
  }
  x->image = image;
  return image;
}

// A window surface over a shared memory segment the server has attached:
// presenting it is one XShmPutImage, no copy.
struct LSharedSurface {
  // Hangs on the cairo surface as user data and is given up through RetireSharedSurface when the
  // surface goes. Present finds it there and skips the copy.
  XShmSegmentInfo info{};
  XImage* image = nullptr;
  uint64_t connection = 0;  // the display connection that attached it
};
const cairo_user_data_key_t g_sharedKey{};
// Zero while no display is open, so MakeSharedSurface declines on any thread.
std::atomic<uint32_t> g_displayThread{0};
// Surfaces destroyed while the display is open wait here for the display
// thread to detach their segments (a surface may go on any thread, under
// the window lock, where no X call belongs).
std::mutex g_retireLock;
uint64_t g_liveConnection = 0;  // 0 while no display is open
// Counts up with each opening, so a surface from an earlier connection does not match the current
// one and its segment is not detached on the wrong display.
uint64_t g_connections = 0;
// Never destroyed: surfaces may still be retired while the process ends.
std::vector<LSharedSurface*>& Retired() {
  static auto* list = new std::vector<LSharedSurface*>;
  return *list;
}

// Call it once the server no longer holds the segment or never got it. Half-built records are
// fine: a null image and a null or failed address are skipped.
void FreeDetached(LSharedSurface* s) {
  if (s->image) XDestroyImage(s->image);  // the shared image's destroy frees only the record
  if (s->info.shmaddr && s->info.shmaddr != reinterpret_cast<char*>(-1)) shmdt(s->info.shmaddr);
  delete s;
}

void RetireSharedSurface(void* data) {
  auto* s = static_cast<LSharedSurface*>(data);
  {
    std::lock_guard<std::mutex> hold(g_retireLock);
    // Attached to the open display, so the server must detach first, and that is left to
    // DetachRetired.
    if (g_liveConnection != 0 && s->connection == g_liveConnection) {
      Retired().push_back(s);
      return;
    }
  }
  // Its connection is gone, and with it the server's attachment.
  FreeDetached(s);
}

// Display thread.
void DetachRetired() {
  std::vector<LSharedSurface*> retired;
  uint64_t live = 0;
  {
    std::lock_guard<std::mutex> hold(g_retireLock);
    // The list is taken out under the lock and worked on without it, so a thread destroying a
    // surface does not wait for the server.
    retired.swap(Retired());
    live = g_liveConnection;
  }
  if (retired.empty()) return;
  if (!g_lost && g_x) {
    for (LSharedSurface* s : retired)
      if (s->connection == live) XShmDetach(g_x->display, &s->info);
    // One round trip for the whole batch, before any of the memory is unmapped.
    XSync(g_x->display, False);
  }
  for (LSharedSurface* s : retired) FreeDetached(s);
}

// The window layer's maker of top-level surfaces while the display is open;
// null (a plain surface) off the display thread or without MIT-SHM.
cairo_surface_t* MakeSharedSurface(int32_t w, int32_t h) {
  // The X requests below belong to the display thread. A window surface made on another thread is
  // a plain one and is copied when presented.
  if (PlatformCurrentThreadId() != g_displayThread.load(std::memory_order_acquire)) return nullptr;
  LX11* g = g_x;
  if (!g || !g->shm || g_shmFailed || g_lost) return nullptr;
  auto* s = new (std::nothrow) LSharedSurface;
  if (!s) return nullptr;
  {
    std::lock_guard<std::mutex> hold(g_retireLock);
    // Recorded before anything is attached, so that RetireSharedSurface can tell later whether
    // this connection is still the open one.
    s->connection = g_liveConnection;
  }
  s->image = XShmCreateImage(g->display, g->visual, g->depth, ZPixmap, nullptr, &s->info, w, h);
  // cairo's rows are 4 bytes a pixel with no padding at these sizes.
  if (!s->image || s->image->bits_per_pixel != 32 || s->image->bytes_per_line != w * 4) {
    FreeDetached(s);
    return nullptr;
  }
  s->info.shmid = shmget(IPC_PRIVATE, static_cast<size_t>(w) * 4 * h, IPC_CREAT | 0600);
  if (s->info.shmid < 0) {
    s->info.shmaddr = nullptr;
    FreeDetached(s);
    return nullptr;
  }
  s->info.shmaddr = s->image->data = static_cast<char*>(shmat(s->info.shmid, nullptr, 0));
  s->info.readOnly = False;
  const bool attached = s->info.shmaddr != reinterpret_cast<char*>(-1) && XShmAttach(g->display, &s->info);
  // As in SharedImage, this brings a refusal to OnXError before the flag is read.
  XSync(g->display, False);
  // Removed now: the segment goes when both sides detach, even after a crash.
  shmctl(s->info.shmid, IPC_RMID, nullptr);
  if (!attached || g_shmFailed) {
    FreeDetached(s);
    return nullptr;
  }
  // cairo draws straight into the segment, which therefore has to outlive the surface; the destroy
  // function set next sees to that.
  cairo_surface_t* surface = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(s->info.shmaddr),
                                                                 CAIRO_FORMAT_ARGB32, w, h, w * 4);
  // Once the user data is set the surface looks after s. If that fails nothing will retire it, so
  // it is queued by hand: the server has the segment attached and must detach it first.
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS ||
      cairo_surface_set_user_data(surface, &g_sharedKey, s, RetireSharedSurface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    std::lock_guard<std::mutex> hold(g_retireLock);
    Retired().push_back(s);
    return nullptr;
  }
  return surface;
}

// Puts the window's surface on its X window.
void Present(LXWindow* x) {
  // Held to the end, so the surface cannot be replaced or released while its pixels are sent.
  // SyncWindows already holds g_lock here.
  std::lock_guard<std::mutex> hold(WindowLock());
  LWindowRecord* r = FindWindowLocked(x->window);
  if (!r) return;
  // The window may not have been painted yet. Made on this thread, its surface can be a shared
  // one.
  EnsureSurfaceLocked(r);
  if (!r->surface) return;
  // Drawing that cairo still holds back must be in memory before the pixels are read.
  cairo_surface_flush(r->surface);
  int w = cairo_image_surface_get_width(r->surface);
  int h = cairo_image_surface_get_height(r->surface);
  int stride = cairo_image_surface_get_stride(r->surface);
  auto* data = reinterpret_cast<char*>(cairo_image_surface_get_data(r->surface));
  if (!data) return;
  // Read under the lock together with the pixels, so a later drawing raises the count again and
  // brings another present.
  x->drawn = r->drawn;
  x->exposed = false;
  auto* shared = static_cast<LSharedSurface*>(cairo_surface_get_user_data(r->surface, &g_sharedKey));
  if (shared) {
    XShmPutImage(g_x->display, x->xid, g_x->gc, shared->image, 0, 0, 0, 0, w, h, False);
    // Painting goes on only after the server has read the pixels.
    XSync(g_x->display, False);
  } else if (XImage* image = SharedImage(x, w, h)) {
    // With equal row lengths the image is copied in one piece, otherwise row by row, since padding
    // would shift the rows.
    if (image->bytes_per_line == stride) {
      memcpy(image->data, data, static_cast<size_t>(stride) * h);
    } else {
      for (int y = 0; y < h; ++y) {
        memcpy(image->data + static_cast<ptrdiff_t>(y) * image->bytes_per_line,
               data + static_cast<ptrdiff_t>(y) * stride, static_cast<size_t>(w) * 4);
      }
    }
    XShmPutImage(g_x->display, x->xid, g_x->gc, image, 0, 0, 0, 0, w, h, False);
    // The segment is written again only after the server has read it.
    XSync(g_x->display, False);
  } else {
    // Wraps cairo's own memory, without a copy; the pixels travel with the request.
    XImage* plain = XCreateImage(g_x->display, g_x->visual, g_x->depth, ZPixmap, 0, data, w, h, 32, stride);
    if (!plain) return;
    XPutImage(g_x->display, x->xid, g_x->gc, plain, 0, 0, 0, 0, w, h);
    // XDestroyImage frees the data an image points to, and this belongs to the surface.
    plain->data = nullptr;  // cairo's
    XDestroyImage(plain);
  }
  g_presents.fetch_add(1, std::memory_order_acq_rel);
}

void SetTitle(LXWindow* x) {
  // A UTF-16 unit needs at most three bytes in UTF-8: a surrogate pair takes four for its two
  // units. The extra byte gives an empty title a buffer too.
  std::string utf8(x->title.size() * 3 + 1, '\0');
  int n = PlatformWideToMultiByte(kCodePageUtf8, x->title.c_str(), static_cast<int>(x->title.size()), utf8.data(),
                                  static_cast<int>(utf8.size()), nullptr);
  // A failed conversion gives an empty title.
  utf8.resize(n > 0 ? static_cast<size_t>(n) : 0);
  auto* bytes = reinterpret_cast<const unsigned char*>(utf8.c_str());
  int length = static_cast<int>(utf8.size());
  // Set under both names, for window managers that read the extended hints and for those that know
  // the older property alone.
  XChangeProperty(g_x->display, x->xid, g_x->atoms.netWmName, g_x->atoms.utf8, 8, PropModeReplace, bytes, length);
  XChangeProperty(g_x->display, x->xid, XA_WM_NAME, g_x->atoms.utf8, 8, PropModeReplace, bytes, length);
}

void SetOwner(LXWindow* x) {
  LXWindow* owner = x->owner ? FindX(x->owner) : nullptr;
  if (owner) {
    XSetTransientForHint(g_x->display, x->xid, owner->xid);
  } else {
    // Also the case when the owner has no X window. Deleting a property that is not there is no
    // error.
    XDeleteProperty(g_x->display, x->xid, XA_WM_TRANSIENT_FOR);
  }
}

// A window manager that follows the extended hints answers on the root.
bool WindowManagerPresent() {
  Atom type;
  int format;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  // The call succeeds for a missing property too, with no items, so the count decides.
  bool present = XGetWindowProperty(g_x->display, g_x->root, g_x->atoms.netSupportingWmCheck, 0, 1, False, XA_WINDOW,
                                    &type, &format, &items, &after, &data) == Success &&
                 data && items == 1;
  if (data) XFree(data);
  return present;
}

// Asks the window manager to add (1) or remove (0) the maximised state.
void SendMaximized(LXWindow* x, bool on) {
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = x->xid;
  e.xclient.message_type = g_x->atoms.netWmState;
  e.xclient.format = 32;
  e.xclient.data.l[0] = on ? 1 : 0;
  // Both directions go in one message, so the manager sees one change and not a tall step followed
  // by a wide one.
  e.xclient.data.l[1] = static_cast<long>(g_x->atoms.netWmStateMaxVert);
  e.xclient.data.l[2] = static_cast<long>(g_x->atoms.netWmStateMaxHorz);
  e.xclient.data.l[3] = 1;  // a normal application
  // Sent to the root with the masks a window manager listens for there. It is a request, and the
  // manager may ignore it.
  XSendEvent(g_x->display, g_x->root, False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
}

void SetIcon(LXWindow* x) {
  // The window manager has no use for the icon of a window it does not manage.
  if (g_icon.empty() || x->overrideRedirect) return;
  XChangeProperty(g_x->display, x->xid, g_x->atoms.netWmIcon, XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(g_icon.data()), static_cast<int>(g_icon.size()));
}

// A copy of what SyncWindows needs from a window record, so that it can talk to the server without
// holding WindowLock.
struct LWanted {
  PlatformWindow window;
  bool visible;
  bool iconic;
  bool maximized;
  bool overrideRedirect;
  LRect rect;
  std::u16string title;
  PlatformWindow owner;
};

void HandleEvent(XEvent& e);

// What the drag and drop module is given of the display.
LX11DndHost DndHost() {
  // Built afresh for each use from g_x, so it must be asked for while the display is open; the
  // functions it carries use g_x too.
  LX11DndHost host;
  host.display = g_x->display;
  host.root = g_x->root;
  host.windowOf = [](Window xid) -> PlatformWindow {
    LXWindow* x = FindXid(xid);
    return x ? x->window : 0;
  };
  host.otherEvent = [](XEvent& e) { HandleEvent(e); };
  return host;
}

void CreateX(LXWindow* x, const LWanted& want) {
  LX11& g = *g_x;
  XSetWindowAttributes a{};
  // With no background the server does not clear uncovered parts, which would flash before the
  // next present.
  a.background_pixmap = None;
  a.border_pixel = 0;
  // A window whose visual may differ from the root's needs its own colormap and border pixel; the
  // inherited ones can make the creation fail.
  a.colormap = g.colormap;
  a.override_redirect = want.overrideRedirect ? True : False;
  // On a change of size the server keeps the old pixels at the top left, where the new surface has
  // them too.
  a.bit_gravity = NorthWestGravity;
  a.event_mask = ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask | KeyPressMask |
                 KeyReleaseMask | FocusChangeMask | StructureNotifyMask;
  // X refuses a window of zero width or height.
  int w = std::max(want.rect.Width(), 1), h = std::max(want.rect.Height(), 1);
  x->xid = XCreateWindow(g.display, g.root, want.rect.left, want.rect.top, w, h, 0, g.depth, InputOutput, g.visual,
                         CWBackPixmap | CWBorderPixel | CWColormap | CWOverrideRedirect | CWBitGravity | CWEventMask,
                         &a);
  x->overrideRedirect = want.overrideRedirect;
  x->rect = want.rect;
  XSizeHints hints{};
  // Says the position and size were chosen on purpose, so the manager does not place the window by
  // its own rule.
  hints.flags = USPosition | USSize | PPosition | PSize;
  hints.x = want.rect.left;
  hints.y = want.rect.top;
  hints.width = w;
  hints.height = h;
  XSetWMNormalHints(g.display, x->xid, &hints);
  XClassHint classHint{const_cast<char*>("roduvido"), const_cast<char*>("Roduvido")};
  XSetClassHint(g.display, x->xid, &classHint);
  // With this protocol a close request comes as a ClientMessage; without it the manager may cut
  // the connection.
  XSetWMProtocols(g.display, x->xid, &g.atoms.wmDelete, 1);
  // No decorations: our frame draws the caption and the borders.
  long motif[5] = {2, 0, 0, 0, 0};
  XChangeProperty(g.display, x->xid, g.atoms.motifHints, g.atoms.motifHints, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(motif), 5);
  long pid = getpid();
  XChangeProperty(g.display, x->xid, g.atoms.netWmPid, XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(&pid), 1);
  X11DndMarkAware(DndHost(), x->xid);
  // An unmanaged window is a popup menu, an owned one a dialog, anything else a normal window.
  Atom type = want.overrideRedirect ? g.atoms.typePopupMenu : (want.owner ? g.atoms.typeDialog : g.atoms.typeNormal);
  XChangeProperty(g.display, x->xid, g.atoms.netWmWindowType, XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(&type), 1);
  // Title and owner are remembered as sent, so SyncWindows finds no difference right after the
  // creation.
  x->title = want.title;
  SetTitle(x);
  x->owner = want.owner;
  SetOwner(x);
  SetIcon(x);
  // Mapped maximised: the window manager reads the state from the property.
  x->maximized = want.maximized && !want.overrideRedirect;
  if (x->maximized) {
    Atom states[2] = {g.atoms.netWmStateMaxVert, g.atoms.netWmStateMaxHorz};
    XChangeProperty(g.display, x->xid, g.atoms.netWmState, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(states), 2);
  }
}

// An image cursor in colour; None when the image is gone.
Cursor ImageCursorFor(uint32_t id) {
  LImageCursorPixels pixels;
  // The image may have been destroyed since its id was set.
  if (!PlatformGetImageCursor(id, &pixels)) return None;
  XcursorImage* image = XcursorImageCreate(pixels.width, pixels.height);
  if (!image) return None;
  // The hot spot has to lie inside the image: for a width of 32, a hotX of 40 becomes 31.
  image->xhot = static_cast<XcursorDim>(std::clamp(pixels.hotX, 0, pixels.width - 1));
  image->yhot = static_cast<XcursorDim>(std::clamp(pixels.hotY, 0, pixels.height - 1));
  std::copy(pixels.argb.begin(), pixels.argb.end(), image->pixels);
  Cursor cursor = XcursorImageLoadCursor(g_x->display, image);
  XcursorImageDestroy(image);
  return cursor;
}

Cursor CursorFor(uint32_t id) {
  // Image cursors destroyed since they were shown are freed here.
  auto& cached = g_x->cursors;
  LImageCursorPixels probe;
  for (auto c = cached.begin(); c != cached.end();) {
    // The cursor being asked for is left out of this sweep. Erasing gives the next entry, so the
    // loop steps on in the other branch alone.
    if (c->first >= kImageCursorFirstId && c->first != id && !PlatformGetImageCursor(c->first, &probe)) {
      XFreeCursor(g_x->display, c->second);
      c = cached.erase(c);
    } else {
      ++c;
    }
  }
  for (auto& c : cached) {
    if (c.first == id) return c.second;
  }
  if (id >= kImageCursorFirstId) {
    // If the image is gone the id falls through to the shapes below and gets the arrow.
    if (Cursor image = ImageCursorFor(id)) {
      cached.emplace_back(id, image);
      return image;
    }
  }
  // The shape for ids without a case of their own.
  unsigned int shape = XC_left_ptr;
  switch (id) {
    case 32513: shape = XC_xterm; break;
    case 32514: shape = XC_watch; break;
    case 32515: shape = XC_crosshair; break;
    case 32516: shape = XC_center_ptr; break;
    case 32642: shape = XC_bottom_right_corner; break;
    case 32643: shape = XC_bottom_left_corner; break;
    case 32644: shape = XC_sb_h_double_arrow; break;
    case 32645: shape = XC_sb_v_double_arrow; break;
    case 32646: shape = XC_fleur; break;
    case 32648: shape = XC_X_cursor; break;
    case 32649: shape = XC_hand2; break;
    default: break;
  }
  Cursor cursor = XCreateFontCursor(g_x->display, shape);
  // Kept under its id, so each shape is made once per id and is freed when the display closes.
  g_x->cursors.emplace_back(id, cursor);
  return cursor;
}

// Brings the X windows in line with the layer's windows and presents what
// was drawn. Display thread.
void SyncWindows() {
  // Done before g_lock or WindowLock is taken, as it waits for the server.
  DetachRetired();
  LX11& g = *g_x;
  std::vector<LWanted> wanted;
  std::vector<uint64_t> drawn;
  {
    std::lock_guard<std::mutex> hold(WindowLock());
    for (PlatformWindow w : TopLevelWindowsLocked()) {
      LWindowRecord* r = FindWindowLocked(w);
      // Windows being destroyed are left out, so the sweep below removes their X windows.
      if (!r || r->messageOnly || ((r->style & WS_CHILD) && r->parent) || r->destroying) continue;
      // WS_CAPTION is more than one bit, so the whole mask is compared: a window with a mere
      // border has one of them and no caption.
      bool caption = (r->style & WS_CAPTION) == WS_CAPTION;
      wanted.push_back({w, (r->style & WS_VISIBLE) != 0, (r->style & WS_MINIMIZE) != 0, (r->style & WS_MAXIMIZE) != 0,
                        !caption, r->rect, r->text, r->owner});
      // Runs alongside wanted, with the same index for the same window.
      drawn.push_back(r->drawn);
    }
  }
  // Taken after WindowLock was let go. Present takes WindowLock inside this one, so the opposite
  // nesting could lock up two threads.
  std::lock_guard<std::mutex> hold(g_lock);
  // Windows gone from the layer go from the server.
  for (size_t i = 0; i < g.windows.size();) {
    bool alive = std::any_of(wanted.begin(), wanted.end(), [&](const LWanted& w) { return w.window == g.windows[i].window; });
    if (alive) {
      ++i;
      continue;
    }
    // The grab is let go before its window is destroyed, and forgotten so that a later capture
    // starts anew.
    if (g.grabbed == g.windows[i].xid) {
      XUngrabPointer(g.display, CurrentTime);
      g.grabbed = 0;
    }
    ReleaseImage(&g.windows[i]);
    XDestroyWindow(g.display, g.windows[i].xid);
    if (g.focused == g.windows[i].window) g.focused = 0;
    // The next entry moves to index i, so i stays.
    g.windows.erase(g.windows.begin() + static_cast<ptrdiff_t>(i));
  }
  // Bottom first, so windows mapped in one round stack as the layer has them.
  for (size_t i = wanted.size(); i-- > 0;) {
    const LWanted& want = wanted[i];
    LXWindow* x = FindX(want.window);
    if (!x) {
      // A window gets its X window when it is first shown, not before.
      if (!want.visible) continue;
      g.windows.push_back({});
      // Adding may move the whole vector, so the pointer is taken afterwards.
      x = &g.windows.back();
      x->window = want.window;
      CreateX(x, want);
    }
    if (want.title != x->title) {
      x->title = want.title;
      SetTitle(x);
    }
    if (want.owner != x->owner) {
      x->owner = want.owner;
      SetOwner(x);
    }
    if (want.maximized != x->maximized && !x->overrideRedirect) {
      x->maximized = want.maximized;
      // Without a window manager nobody would act on the message; the new rectangle, compared
      // next, then changes the window by itself.
      if (x->mapped && WindowManagerPresent()) SendMaximized(x, want.maximized);
    }
    if (want.rect.left != x->rect.left || want.rect.top != x->rect.top || want.rect.Width() != x->rect.Width() ||
        want.rect.Height() != x->rect.Height()) {
      x->rect = want.rect;
      // Counted before the answer can arrive, so that HandleEvent knows one is due.
      ++x->pendingConfigures;
      XMoveResizeWindow(g.display, x->xid, want.rect.left, want.rect.top, std::max(want.rect.Width(), 1),
                        std::max(want.rect.Height(), 1));
      // The new size has pixels the server has not been given yet.
      x->exposed = true;
    }
    bool show = want.visible && !want.iconic;
    if (show && !x->mapped) {
      XMapRaised(g.display, x->xid);
      x->mapped = true;
      x->iconic = false;
      x->exposed = true;
    } else if (!want.visible && x->mapped) {
      // The X window is kept for the next time the window is shown.
      XUnmapWindow(g.display, x->xid);
      x->mapped = x->viewable = false;
    } else if (want.visible && want.iconic && !x->iconic) {
      XIconifyWindow(g.display, x->xid, g.screen);
      x->iconic = true;
      // Counted as unmapped, so when the layer restores the window it is mapped again through the
      // first branch.
      x->mapped = x->viewable = false;
    }
    // The count is the one from the snapshot. Present stores the count it finds itself, which may
    // be newer by then.
    if (x->mapped && (x->exposed || x->drawn != drawn[i])) Present(x);
  }
  // The active window has the keyboard; the layer's capture has the pointer.
  PlatformWindow active = PlatformGetActiveWindow();
  if (active != g.focused) {
    LXWindow* x = FindX(active);
    // The server refuses the focus to a window that is not viewable, so it waits for MapNotify.
    // g.focused stays behind until then, and the next round tries again.
    if (x && x->viewable && !x->overrideRedirect) {
      XSetInputFocus(g.display, x->xid, RevertToParent, CurrentTime);
      XRaiseWindow(g.display, x->xid);
      g.focused = active;
    }
  }
  PlatformWindow capture = PlatformGetCapture();
  // A child can hold the capture, but the X window to grab for is its root's.
  LXWindow* captureX = capture ? FindX(PlatformGetAncestor(capture, GA_ROOT)) : nullptr;
  Window wantGrab = captureX && captureX->viewable ? captureX->xid : 0;
  if (wantGrab != g.grabbed) {
    if (g.grabbed) XUngrabPointer(g.display, CurrentTime);
    g.grabbed = 0;
    // Recorded on success alone, so a grab refused because another program has the pointer is
    // tried again next round.
    if (wantGrab &&
        XGrabPointer(g.display, wantGrab, False, ButtonPressMask | ButtonReleaseMask | PointerMotionMask, GrabModeAsync,
                     GrabModeAsync, None, None, CurrentTime) == GrabSuccess) {
      g.grabbed = wantGrab;
    }
  }
  uint32_t cursor = PlatformGetCursor();
  if (cursor != g.cursor) {
    g.cursor = cursor;
    Cursor c = CursorFor(cursor);
    for (LXWindow& x : g.windows) XDefineCursor(g.display, x.xid, c);
  }
}

void SendMouse(int x, int y, uint32_t flags, int32_t wheel = 0) {
  LInput in;
  in.type = INPUT_MOUSE;
  in.dx = x;
  in.dy = y;
  // The coordinates are screen positions, as the events' root coordinates are, not distances
  // moved.
  in.flags = flags | MOUSEEVENTF_ABSOLUTE;
  in.mouseData = wheel;
  PlatformSendInput(&in, 1);
}

void HandleEvent(XEvent& e) {
  LX11& g = *g_x;
  // Drag and drop sees each event first and may keep it for itself.
  if (X11DndHandleEvent(DndHost(), e)) return;
  switch (e.type) {
    case KeyPress:
    case KeyRelease: {
      LInput in;
      in.type = INPUT_KEYBOARD;
      if (e.type == KeyRelease) in.flags |= KEYEVENTF_KEYUP;
      // Level 0 is the unshifted keysym, which the table is written for: Shift with c still looks
      // up XK_c. Shift itself is reported as a key of its own.
      if (KeyFromKeysym(XLookupKeysym(&e.xkey, 0), &in)) PlatformSendInput(&in, 1);
      break;
    }
    case ButtonPress:
    case ButtonRelease: {
      bool down = e.type == ButtonPress;
      int x = e.xbutton.x_root, y = e.xbutton.y_root;
      switch (e.xbutton.button) {
        case Button1: SendMouse(x, y, down ? MOUSEEVENTF_LEFTDOWN : MOUSEEVENTF_LEFTUP); break;
        case Button2: SendMouse(x, y, down ? MOUSEEVENTF_MIDDLEDOWN : MOUSEEVENTF_MIDDLEUP); break;
        case Button3: SendMouse(x, y, down ? MOUSEEVENTF_RIGHTDOWN : MOUSEEVENTF_RIGHTUP); break;
        // X reports a wheel notch as a press and a release of buttons 4 to 7. The release is
        // ignored, or each notch would count twice.
        case Button4: if (down) SendMouse(x, y, MOUSEEVENTF_WHEEL, WHEEL_DELTA); break;
        case Button5: if (down) SendMouse(x, y, MOUSEEVENTF_WHEEL, -WHEEL_DELTA); break;
        case 6: if (down) SendMouse(x, y, MOUSEEVENTF_HWHEEL, -WHEEL_DELTA); break;
        case 7: if (down) SendMouse(x, y, MOUSEEVENTF_HWHEEL, WHEEL_DELTA); break;
        default: break;
      }
      break;
    }
    case MotionNotify: {
      // Only the latest of a run of motions matters.
      XEvent next;
      // Peeking at an empty queue would block, so the count comes first. With three motions in a
      // row the first two see a motion behind them and are dropped; one followed by a button press
      // is kept, so the press finds the pointer in place.
      if (XEventsQueued(g.display, QueuedAfterReading) > 0) {
        XPeekEvent(g.display, &next);
        if (next.type == MotionNotify) break;
      }
      SendMouse(e.xmotion.x_root, e.xmotion.y_root, MOUSEEVENTF_MOVE);
      break;
    }
    case FocusIn: {
      // These details tell of focus following the pointer or moving within the window, not of this
      // window gaining it.
      if (e.xfocus.detail == NotifyPointer || e.xfocus.detail == NotifyInferior) break;
      LXWindow* x = FindXid(e.xfocus.window);
      if (!x) break;
      g.focused = x->window;
      // A disabled window, such as one behind a modal dialog, is not activated. g.focused then
      // differs from the active window, and the next SyncWindows passes the focus on to that one.
      if (PlatformGetActiveWindow() != x->window && PlatformIsWindowEnabled(x->window)) {
        PlatformSetActiveWindow(x->window);
      }
      break;
    }
    case FocusOut: {
      // Other modes come from a grab starting or ending, such as a menu's, and do not mean that
      // the focus has moved.
      if (e.xfocus.mode != NotifyNormal || e.xfocus.detail == NotifyPointer || e.xfocus.detail == NotifyInferior) break;
      LXWindow* x = FindXid(e.xfocus.window);
      if (!x || g.focused != x->window) break;
      // Another program took the keyboard: our window is no longer active,
      // so a later activation (a second start's hand-over) focuses it again.
      Window now = 0;
      int revert = 0;
      XGetInputFocus(g.display, &now, &revert);
      // The focus went to another of our windows, whose FocusIn does the rest.
      if (now != None && now != PointerRoot && FindXid(now)) break;
      g.focused = 0;
      if (PlatformGetActiveWindow() == x->window) PlatformSetActiveWindow(0);
      break;
    }
    case Expose: {
      // Merely marked here: SyncWindows presents once, however many Expose events arrive before
      // it.
      if (LXWindow* x = FindXid(e.xexpose.window)) x->exposed = true;
      break;
    }
    case MapNotify: {
      if (LXWindow* x = FindXid(e.xmap.window)) {
        // From now on the window may take the focus and the pointer grab.
        x->viewable = true;
        x->exposed = true;
      }
      break;
    }
    case UnmapNotify: {
      if (LXWindow* x = FindXid(e.xunmap.window)) x->viewable = false;
      break;
    }
    case ConfigureNotify: {
      LXWindow* x = FindXid(e.xconfigure.window);
      if (!x) break;
      int left = e.xconfigure.x, top = e.xconfigure.y;
      // An event sent by the manager already has root coordinates, and an unmanaged window has the
      // root as its parent. A real event for a managed window gives a position within the
      // manager's frame.
      if (!e.xconfigure.send_event && !x->overrideRedirect) {
        // Under a reparenting manager the position is in its frame.
        Window child;
        XTranslateCoordinates(g.display, x->xid, g.root, 0, 0, &left, &top, &child);
      }
      LRect now{left, top, left + e.xconfigure.width, top + e.xconfigure.height};
      bool same = now.left == x->rect.left && now.top == x->rect.top && now.right == x->rect.right &&
                  now.bottom == x->rect.bottom;
      if (same) {
        // The server has reached the last state asked for, so no earlier answer is still due.
        x->pendingConfigures = 0;
        break;
      }
      if (x->pendingConfigures > 0 && !e.xconfigure.send_event) {
        // After requests for x 100 and then 200 the count is 2 and x->rect says 200. The answer
        // for 100 differs, lowers the count to 1 and is dropped; taken as the manager's move it
        // would pull the window back.
        --x->pendingConfigures;  // an answer to one of ours, overtaken since
        break;
      }
      // The window manager moved or sized it.
      x->rect = now;
      PlatformSetWindowPos(x->window, 0, now.left, now.top, now.Width(), now.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
      break;
    }
    case ClientMessage: {
      LXWindow* x = FindXid(e.xclient.window);
      if (x && e.xclient.message_type == g.atoms.wmProtocols &&
          static_cast<Atom>(e.xclient.data.l[0]) == g.atoms.wmDelete) {
        // Posted as a system command, so the window's own handling of closing decides what
        // happens.
        PlatformPostWindowMessage(x->window, WM_SYSCOMMAND, SC_CLOSE, 0);
      }
      break;
    }
    case MappingNotify:
      // Xlib keeps a copy of the keyboard map; without this XLookupKeysym would go on using the
      // old layout.
      XRefreshKeyboardMapping(&e.xmapping);
      break;
    default:
      break;
  }
}

// Takes the display out of the queue's waiting. The LX11 record stays until
// PlatformCloseX11Display.
void Uninstall() {
  InstallDisplayPump(nullptr);
}

void Pump() {
  if (!g_x || g_lost) return Uninstall();
  // XPending sends what is buffered and does not wait for events. The flag is tested each time
  // round, as the connection can break while an event is handled.
  while (!g_lost && XPending(g_x->display)) {
    XEvent e;
    XNextEvent(g_x->display, &e);
    HandleEvent(e);
  }
  if (g_lost) Uninstall();
}

// True tells the queue not to sleep but to look again.
bool BeforeBlock() {
  if (!g_x || g_lost) {
    Uninstall();
    return false;
  }
  SyncWindows();
  // Requests still in Xlib's buffer would otherwise lie there for as long as the thread sleeps.
  XFlush(g_x->display);
  if (g_lost) {
    Uninstall();
    return true;  // look again: the session-end message is on its way
  }
  // The round trips in SyncWindows may have read events from the socket into Xlib's queue. The
  // descriptor no longer signals those, so sleeping now would leave them waiting.
  return XEventsQueued(g_x->display, QueuedAlready) > 0;
}

// False creates the atom when the server does not know it, so a missing window manager does not
// leave it None.
Atom Intern(Display* d, const char* name) { return XInternAtom(d, name, False); }

// _NET_WM_MOVERESIZE directions by the frame's edges (0 moves).
long MoveResizeDirection(uint64_t edge) {
  // Runs clockwise from 0 at the top left to 7 at the left; any other edge, 0 included, gives 8, a
  // move.
  switch (edge) {
    case WMSZ_TOPLEFT: return 0;
    case WMSZ_TOP: return 1;
    case WMSZ_TOPRIGHT: return 2;
    case WMSZ_RIGHT: return 3;
    case WMSZ_BOTTOMRIGHT: return 4;
    case WMSZ_BOTTOM: return 5;
    case WMSZ_BOTTOMLEFT: return 6;
    case WMSZ_LEFT: return 7;
    default: return 8;
  }
}

// Under a window manager it moves and sizes the window (it knows the other
// windows' edges and the desktop's rules); without one the frame's loop does.
bool HandMoveSizeToWindowManager(PlatformWindow window, uint64_t edge) {
  // False leaves the work to the frame's own loop, so each early return here is a valid answer.
  if (!g_x || g_lost || PlatformCurrentThreadId() != g_x->pump.threadId) return false;
  Window xid = 0;
  {
    std::lock_guard<std::mutex> hold(g_lock);
    LXWindow* x = FindX(PlatformGetAncestor(window, GA_ROOT));
    if (!x || !x->viewable || x->overrideRedirect) return false;
    // The id is copied out, so the lock is not held over the round trips that follow.
    xid = x->xid;
  }
  if (!WindowManagerPresent()) return false;
  Window root, child;
  int rootX = 0, rootY = 0, winX = 0, winY = 0;
  unsigned int mask = 0;
  // False also when the pointer is on another screen.
  if (!XQueryPointer(g_x->display, xid, &root, &child, &rootX, &rootY, &winX, &winY, &mask)) return false;
  // The manager takes the pointer: ours must be free.
  XUngrabPointer(g_x->display, CurrentTime);
  // Forgotten here as well, or SyncWindows would take the grab for still held.
  g_x->grabbed = 0;
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = xid;
  e.xclient.message_type = g_x->atoms.netWmMoveResize;
  e.xclient.format = 32;
  // The manager measures the drag from this point, in root coordinates.
  e.xclient.data.l[0] = rootX;
  e.xclient.data.l[1] = rootY;
  e.xclient.data.l[2] = MoveResizeDirection(edge);
  e.xclient.data.l[3] = Button1;
  e.xclient.data.l[4] = 1;
  XSendEvent(g_x->display, g_x->root, False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
  XFlush(g_x->display);
  // The release goes to the manager; the layer's button state lets go now.
  SendMouse(rootX, rootY, MOUSEEVENTF_LEFTUP);
  return true;
}

// The monitors from XRandR, each with its part of _NET_WORKAREA.
void ReadMonitors(LX11& g) {
  std::vector<LMonitorInfo> list;
  int count = 0;
  if (XRRMonitorInfo* monitors = XRRGetMonitors(g.display, g.root, True, &count)) {
    for (int i = 0; i < count; ++i) {
      LRect r{monitors[i].x, monitors[i].y, monitors[i].x + monitors[i].width, monitors[i].y + monitors[i].height};
      // The work area starts as the whole monitor and stays so if the property is missing.
      list.push_back({r, r, monitors[i].primary != 0});
    }
    XRRFreeMonitors(monitors);
  }
  // Without an answer from XRandR the whole screen counts as one primary monitor.
  if (list.empty()) {
    LRect r{0, 0, DisplayWidth(g.display, g.screen), DisplayHeight(g.display, g.screen)};
    list.push_back({r, r, true});
  }
  Atom type;
  int format;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(g.display, g.root, g.atoms.netWorkArea, 0, 4, False, XA_CARDINAL, &type, &format, &items,
                         &after, &data) == Success &&
      data && format == 32 && items >= 4) {
    // Items of 32 bits come from Xlib as an array of long. They hold left, top, width and height,
    // so the far edges are sums.
    auto* v = reinterpret_cast<long*>(data);
    LRect area{static_cast<int32_t>(v[0]), static_cast<int32_t>(v[1]), static_cast<int32_t>(v[0] + v[2]),
               static_cast<int32_t>(v[1] + v[3])};
    for (LMonitorInfo& m : list) {
      // The property covers the whole desktop, so each monitor takes its share. With monitors at x
      // 0 to 1920 and 1920 to 3840 and an area of 3840 by 1050 from y 30, each gets 30 to 1080.
      LRect w{std::max(m.monitor.left, area.left), std::max(m.monitor.top, area.top),
              std::min(m.monitor.right, area.right), std::min(m.monitor.bottom, area.bottom)};
      // A monitor the area does not touch keeps its full rectangle.
      if (!w.Empty()) m.work = w;
    }
  }
  if (data) XFree(data);
  PlatformSetOffscreenMonitors(list.data(), static_cast<int32_t>(list.size()));
}

// Xft.dpi of the resource database; 96 when absent.
int32_t ReadDpi(Display* d) {
  const char* resources = XResourceManagerString(d);
  if (!resources) return kScreenDpi;
  const char* at = strstr(resources, "Xft.dpi:");
  if (!at) return kScreenDpi;
  // The name with its colon is 8 characters long; strtod skips the blanks after it and stops at
  // the line's end.
  double dpi = strtod(at + 8, nullptr);
  // Rounded to the nearest whole: 143.7 gives 144. Text that is no number reads as 0 and falls
  // outside the range.
  return dpi >= 48 && dpi <= 480 ? static_cast<int32_t>(dpi + 0.5) : kScreenDpi;
}

}  // namespace

std::string PlatformDisplayName() {
  const char* name = getenv("DISPLAY");
  return name ? name : "";
}

bool PlatformOpenX11Display(std::string* error) {
  // A second call keeps the open display and succeeds.
  if (g_x) return true;
  std::string name = PlatformDisplayName();
  if (name.empty()) {
    if (error) *error = "DISPLAY is not set";
    return false;
  }
  // Has to come before the other Xlib calls, as it sets up the locks that calls from several
  // threads need.
  XInitThreads();
  Display* d = XOpenDisplay(name.c_str());
  if (!d) {
    if (error) *error = "cannot open display \"" + name + "\"";
    return false;
  }
  int visualCount = 0;
  XVisualInfo wantVisual{};
  wantVisual.screen = DefaultScreen(d);
  wantVisual.depth = 24;
  wantVisual.c_class = TrueColor;
  XVisualInfo* visuals =
      XGetVisualInfo(d, VisualScreenMask | VisualDepthMask | VisualClassMask, &wantVisual, &visualCount);
  XVisualInfo* chosen = nullptr;
  for (int i = 0; visuals && i < visualCount; ++i) {
    // These masks place the colours as cairo's ARGB32 has them in a 32-bit word, so pixels go to
    // the server unchanged. The byte order test below belongs to the same condition.
    if (visuals[i].red_mask == 0xFF0000 && visuals[i].green_mask == 0xFF00 && visuals[i].blue_mask == 0xFF) {
      chosen = &visuals[i];
      break;
    }
  }
  if (!chosen || ImageByteOrder(d) != LSBFirst) {
    if (visuals) XFree(visuals);
    XCloseDisplay(d);
    if (error) *error = "display \"" + name + "\" has no 24-bit true-colour visual";
    return false;
  }
  auto* g = new LX11;
  g->display = d;
  g->screen = DefaultScreen(d);
  g->root = RootWindow(d, g->screen);
  g->visual = chosen->visual;
  g->depth = 24;
  XFree(visuals);
  // The chosen visual need not be the screen's default, so it gets a colormap of its own.
  g->colormap = XCreateColormap(d, g->root, g->visual, AllocNone);
  g->gc = XCreateGC(d, g->root, 0, nullptr);
  // The first two handlers hold for the whole process, the exit handler for this display alone.
  XSetErrorHandler(OnXError);
  XSetIOErrorHandler(OnXIOError);
  XSetIOErrorExitHandler(d, OnXIOErrorExit, nullptr);
  g->atoms = {Intern(d, "WM_PROTOCOLS"), Intern(d, "WM_DELETE_WINDOW"), Intern(d, "_NET_WM_NAME"),
              Intern(d, "UTF8_STRING"), Intern(d, "_MOTIF_WM_HINTS"), Intern(d, "_NET_WM_PID"),
              Intern(d, "_NET_WORKAREA"), Intern(d, "_NET_WM_STATE"), Intern(d, "_NET_WM_STATE_HIDDEN"),
              Intern(d, "_NET_WM_WINDOW_TYPE"), Intern(d, "_NET_WM_WINDOW_TYPE_NORMAL"),
              Intern(d, "_NET_WM_WINDOW_TYPE_DIALOG"), Intern(d, "_NET_WM_WINDOW_TYPE_POPUP_MENU"),
              Intern(d, "_NET_ACTIVE_WINDOW"), Intern(d, "_NET_WM_ICON"), Intern(d, "_NET_WM_MOVERESIZE"),
              Intern(d, "_NET_WM_STATE_MAXIMIZED_VERT"), Intern(d, "_NET_WM_STATE_MAXIMIZED_HORZ"),
              Intern(d, "_NET_SUPPORTING_WM_CHECK")};
  // The surface's pixels are the visual's: 32 bits, blue in the low byte.
  int major = 0, minor = 0;
  Bool pixmaps = False;
  // Setting the variable to any value, even an empty one, turns shared memory off.
  g->shm = XShmQueryVersion(d, &major, &minor, &pixmaps) != 0 && getenv("RODUVIDO_NO_SHM") == nullptr;
  Bool detectable = False;
  // A held key then sends repeated presses without releases in between, so the layer does not see
  // the key go up.
  XkbSetDetectableAutoRepeat(d, True, &detectable);
  // A value the layer's cursor is not expected to have, so the first SyncWindows sets the cursor.
  g->cursor = ~0u;
  g_x = g;
  g_lost = false;
  ReadMonitors(*g);
  SetDisplayDpi(ReadDpi(d));
  // The opening thread becomes the display thread: its queue watches the connection and calls the
  // two functions below.
  g->pump.threadId = PlatformCurrentThreadId();
  g->pump.fd = ConnectionNumber(d);
  g->pump.pump = &Pump;
  g->pump.beforeBlock = &BeforeBlock;
  InstallDisplayPump(&g->pump);
  SetMoveSizeHandover(&HandMoveSizeToWindowManager);
  {
    std::lock_guard<std::mutex> hold(g_retireLock);
    // A number from 1 up, set before the maker is installed, so each shared surface records a live
    // connection.
    g_liveConnection = ++g_connections;
  }
  g_displayThread.store(g->pump.threadId, std::memory_order_release);
  SetWindowSurfaceMaker(&MakeSharedSurface);
  return true;
}

bool PlatformX11DisplayOpen() { return g_x != nullptr && !g_lost; }

bool PlatformX11DisplayLost() { return g_lost; }

void PlatformCloseX11Display() {
  if (!g_x) return;
  // The hooks go first, so no new pump, hand-over or shared surface starts while the rest is taken
  // down.
  InstallDisplayPump(nullptr);
  SetMoveSizeHandover(nullptr);
  SetWindowSurfaceMaker(nullptr);
  g_displayThread.store(0, std::memory_order_release);
  // Segments retired so far are detached; later ones go with the connection.
  DetachRetired();
  std::vector<LSharedSurface*> late;
  {
    std::lock_guard<std::mutex> hold(g_retireLock);
    // From here on a surface destroyed on any thread frees its segment at once. The list is
    // emptied under the same lock, so none slips in between.
    g_liveConnection = 0;
    late.swap(Retired());
  }
  for (LSharedSurface* s : late) FreeDetached(s);
  LX11* g = g_x;
  {
    std::lock_guard<std::mutex> hold(g_lock);
    g_x = nullptr;
  }
  if (!g_lost) {
    for (LXWindow& x : g->windows) {
      ReleaseImage(&x);
      XDestroyWindow(g->display, x.xid);
    }
    for (auto& c : g->cursors) XFreeCursor(g->display, c.second);
    XFreeGC(g->display, g->gc);
    XFreeColormap(g->display, g->colormap);
    XCloseDisplay(g->display);
  }
  // Undoes what ReadMonitors and ReadDpi set, as the layer may go on without a display.
  PlatformSetOffscreenMonitors(nullptr, 0);
  SetDisplayDpi(kScreenDpi);
  delete g;
}

uint64_t PlatformX11WindowOf(PlatformWindow window) {
  // Lets other threads ask while the display thread changes the list. A child gives its root's X
  // window; hidden or iconified windows give 0.
  std::lock_guard<std::mutex> hold(g_lock);
  if (!g_x) return 0;
  LXWindow* x = FindX(PlatformGetAncestor(window, GA_ROOT));
  return x && x->mapped ? x->xid : 0;
}

uint64_t PlatformX11PresentCount() { return g_presents.load(std::memory_order_acquire); }

void PlatformX11Sync() {
  if (!g_x || g_lost) return;
  SyncWindows();
  // Waits until the server has carried out everything sent, so the result can be looked at on the
  // screen.
  XSync(g_x->display, False);
}

bool PlatformCaptureScreenRect(const LRect& rect, uint8_t* pixels) {
  if (!g_x || g_lost || rect.Empty() || !pixels) return false;
  LRect screen{0, 0, DisplayWidth(g_x->display, g_x->screen), DisplayHeight(g_x->display, g_x->screen)};
  // XGetImage fails for a rectangle that leaves the screen, so it is refused as a whole and not
  // cut.
  if (rect.left < screen.left || rect.top < screen.top || rect.right > screen.right || rect.bottom > screen.bottom)
    return false;
  XImage* image = XGetImage(g_x->display, g_x->root, rect.left, rect.top, static_cast<unsigned>(rect.Width()),
                            static_cast<unsigned>(rect.Height()), AllPlanes, ZPixmap);
  if (!image) return false;
  for (int y = 0; y < rect.Height(); ++y) {
    for (int x = 0; x < rect.Width(); ++x) {
      unsigned long p = XGetPixel(image, x, y);
      // Four bytes a pixel, rows from the top without padding, so the buffer needs width times
      // height times 4 bytes. With a width of 10, the pixel at x 1, y 2 starts at (2 * 10 + 1) * 4
      // = 84.
      uint8_t* out = pixels + (static_cast<ptrdiff_t>(y) * rect.Width() + x) * 4;
      out[0] = static_cast<uint8_t>(p & 0xFF);
      out[1] = static_cast<uint8_t>((p >> 8) & 0xFF);
      out[2] = static_cast<uint8_t>((p >> 16) & 0xFF);
      // The screen has no alpha, so each pixel is marked opaque after its blue, green and red.
      out[3] = 255;
    }
  }
  XDestroyImage(image);
  return true;
}

void PlatformSetProgramIcon(const uint32_t* const* sizes, const int32_t* edges, int32_t count) {
  std::vector<unsigned long> cardinals;
  for (int32_t i = 0; i < count; ++i) {
    if (!sizes[i] || edges[i] <= 0) continue;
    // Icons are square, so the edge stands for both width and height. An edge of 16 takes 2 + 256
    // entries.
    cardinals.push_back(static_cast<unsigned long>(edges[i]));
    cardinals.push_back(static_cast<unsigned long>(edges[i]));
    for (int32_t p = 0; p < edges[i] * edges[i]; ++p) cardinals.push_back(sizes[i][p]);
  }
  std::lock_guard<std::mutex> hold(g_lock);
  // Kept even when no display is open: CreateX puts it on windows made later, and the loop below
  // on those already there.
  g_icon = std::move(cardinals);
  if (!g_x || g_lost) return;
  for (LXWindow& x : g_x->windows) SetIcon(&x);
}

bool X11CurrentDndHost(LX11DndHost* host) {
  // The host's functions use the window list and Xlib without a lock, so it is given to the
  // display thread alone.
  if (!g_x || g_lost || PlatformCurrentThreadId() != g_x->pump.threadId) return false;
  *host = DndHost();
  return true;
}
