// XDND version 5: our windows as drop targets of other programs' drags, and
// drags from our windows to other programs' windows or to our own.
#include <X11/Xatom.h>
#include <X11/keysym.h>
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "platform/Clipboard.h"
#include "platform/CodePage.h"
#include "platform/X11DndInternal.h"
#include "platform/X11DragSource.h"

namespace {

// Carries drags across the X connection in both directions. As a drop target, X11DndHandleEvent
// keeps the one current foreign drag in g_target: enter records the offered types, position asks
// the drop sink and answers with a status, and drop requests the data, which arrives later as a
// SelectionNotify and ends the drag. As a source, PlatformX11DoDragDrop runs its own event loop
// until the drag ends, speaking the protocol to foreign windows and calling the sink directly for
// our own. Both sides share the atom table and the mappings between types, formats, actions and
// effects.
constexpr long kXdndVersion = 5;

struct LDndAtoms {
  Atom aware, enter, position, status, leave, drop, finished, selection, typeList, actionCopy, actionMove,
      actionAsk, actionPrivate, uriList, utf8, textUtf8, textPlain, property, targets;
};

// Interns the names once per connection and caches them by display pointer. The cache has no lock,
// so calls belong on one thread. The initialiser is positional: a new atom must take the same
// place in the struct and in this list.
LDndAtoms Atoms(Display* d) {
  static Display* made = nullptr;
  static LDndAtoms a{};
  if (made != d) {
    auto in = [d](const char* name) { return XInternAtom(d, name, False); };
    a = {in("XdndAware"),       in("XdndEnter"),      in("XdndPosition"),     in("XdndStatus"),
         in("XdndLeave"),       in("XdndDrop"),       in("XdndFinished"),     in("XdndSelection"),
         in("XdndTypeList"),    in("XdndActionCopy"), in("XdndActionMove"),   in("XdndActionAsk"),
         in("XdndActionPrivate"), in("text/uri-list"), in("UTF8_STRING"),     in("text/plain;charset=utf-8"),
         in("text/plain"),      in("RODUVIDO_XDND_DATA"), in("TARGETS")};
    made = d;
  }
  return a;
}

uint32_t EffectsOfAction(const LDndAtoms& a, Atom action) {
  if (action == a.actionMove) return DROPEFFECT_MOVE;
  if (action == a.actionAsk) return DROPEFFECT_COPY | DROPEFFECT_MOVE;
  return DROPEFFECT_COPY;  // copy, private and unknown actions
}

// Copy wins when both bits are set. An "ask" action thus becomes copy|move in EffectsOfAction and
// is answered here as a copy.
Atom ActionOfEffect(const LDndAtoms& a, uint32_t effect) {
  if (effect & DROPEFFECT_COPY) return a.actionCopy;
  if (effect & DROPEFFECT_MOVE) return a.actionMove;
  return None;
}

// The format a type travels as; 0 for types we do not take from other
// programs (our registered formats among them).
uint32_t FormatOfType(const LDndAtoms& a, Atom type) {
  if (type == a.uriList) return CF_HDROP;
  if (type == a.utf8 || type == a.textUtf8 || type == a.textPlain) return CF_UNICODETEXT;
  return 0;
}

// An event mask of zero makes the server deliver the message to the client that created the
// window, whatever events that client selected. The request only joins Xlib's output buffer; a
// later flush or round trip sends it.
void SendClient(Display* d, Window to, Atom type, long l0, long l1, long l2, long l3, long l4) {
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.display = d;
  e.xclient.window = to;
  e.xclient.message_type = type;
  e.xclient.format = 32;
  e.xclient.data.l[0] = l0;
  e.xclient.data.l[1] = l1;
  e.xclient.data.l[2] = l2;
  e.xclient.data.l[3] = l3;
  e.xclient.data.l[4] = l4;
  XSendEvent(d, to, False, NoEventMask, &e);
}

// Reads a whole property (up to the drop limit); false for INCR transfers,
// missing properties and longer data.
bool ReadProperty(Display* d, Window w, Atom property, Atom* type, std::vector<uint8_t>* out) {
  out->clear();
  long offset = 0;
  for (;;) {
    Atom actual = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d, w, property, offset, 1 << 20, False, AnyPropertyType, &actual, &format, &count, &after,
                           &data) != Success ||
        actual == None) {
      if (data) XFree(data);
      return false;
    }
    *type = actual;
    // Xlib hands out format 32 items as an array of long, so each takes sizeof(long) bytes in
    // memory (8 on 64-bit Linux) and not 4.
    const size_t bytes = count * static_cast<size_t>(format == 32 ? sizeof(long) : format / 8);
    // Checked before the piece is appended, so the buffer never grows past the limit. On failure
    // out may still hold earlier pieces; callers must go by the result.
    if (out->size() + bytes > kDropDataLimit) {
      XFree(data);
      return false;
    }
    out->insert(out->end(), data, data + bytes);
    XFree(data);
    if (after == 0) break;
    offset += static_cast<long>(bytes / 4);
  }
  return *type != XInternAtom(d, "INCR", False);
}

// Cuts the text at its first NUL and returns UTF-16 bytes with a terminator. One unit per input
// byte is enough room, as no UTF-8 sequence yields more units than it has bytes: a two-byte letter
// becomes one unit, 4 bytes with the terminator. Empty input gives just the 2 terminator bytes.
std::vector<uint8_t> Utf8ToWideBytes(const std::vector<uint8_t>& utf8) {
  std::string text(utf8.begin(), utf8.end());
  text.resize(std::strlen(text.c_str()));
  std::vector<char16_t> wide(text.size() + 1, 0);
  if (!text.empty()) PlatformMultiByteToWide(65001, text.c_str(), -1, wide.data(), static_cast<int>(wide.size()));
  const size_t units = std::char_traits<char16_t>::length(wide.data()) + 1;
  const auto* p = reinterpret_cast<const uint8_t*>(wide.data());
  return std::vector<uint8_t>(p, p + units * 2);
}

// The reverse, for data we give away: stops at the first NUL and returns no terminator. An odd
// last byte is dropped, so 5 bytes count as 2 units. Three bytes per unit always suffice, since a
// surrogate pair needs 4 and has room for 6.
std::vector<uint8_t> WideBytesToUtf8(const std::vector<uint8_t>& bytes) {
  std::u16string wide(bytes.size() / 2, u'\0');
  std::memcpy(wide.data(), bytes.data(), wide.size() * 2);
  wide.resize(std::char_traits<char16_t>::length(wide.c_str()));
  std::vector<char> out(wide.size() * 3 + 1, 0);
  if (!wide.empty())
    PlatformWideToMultiByte(65001, wide.c_str(), -1, out.data(), static_cast<int>(out.size()), nullptr);
  return std::vector<uint8_t>(out.begin(), out.begin() + static_cast<long>(std::strlen(out.data())));
}

// The drag from another program over one of our windows.
struct LTargetDrag {
  Window source = 0;
  Window xid = 0;
  PlatformWindow window = 0;
  std::vector<Atom> types;
  // Set once the sink's enter has been called, which means that a leave or a drop is still owed to
  // it.
  bool entered = false;
  // The X type behind format, kept because the data must be requested by atom; None when the sink
  // chose nothing.
  Atom chosenType = None;
  uint32_t format = 0;
  uint32_t effect = DROPEFFECT_NONE;
  uint32_t allowed = DROPEFFECT_NONE;
  // Root coordinates from the latest XdndPosition. The drop message carries none, so the drop uses
  // these.
  LPoint last{};
  // Between our XConvertSelection and its SelectionNotify; the record must survive until then.
  bool waitingData = false;
};

// There is one pointer, so one record is enough. A source of 0 means that no drag is over us.
LTargetDrag g_target;

// Reports the outcome to the source and forgets the drag. The message is sent first because it
// reads source and xid from the record that the last line clears.
void FinishTarget(Display* d, uint32_t performed) {
  const LDndAtoms a = Atoms(d);
  SendClient(d, g_target.source, a.finished, static_cast<long>(g_target.xid), performed ? 1 : 0,
             static_cast<long>(performed ? ActionOfEffect(a, performed) : None), 0, 0);
  g_target = LTargetDrag();
}

// Ends a drag without a drop. The sink hears of it only if it had been entered, which is not the
// case when the source leaves before its first position.
void LeaveTarget() {
  const LExternalDropSink* sink = PlatformExternalDropSink();
  if (sink && g_target.entered) sink->leave(g_target.window);
  g_target = LTargetDrag();
}

}  // namespace

void X11DndMarkAware(const LX11DndHost& host, Window xid) {
  // Must be a long: XChangeProperty reads format 32 data as an array of long, whatever the width
  // of that type.
  long version = kXdndVersion;
  XChangeProperty(host.display, xid, Atoms(host.display).aware, XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(&version), 1);
}

bool X11DndHandleEvent(const LX11DndHost& host, XEvent& e) {
  Display* d = host.display;
  const LDndAtoms a = Atoms(d);
  const LExternalDropSink* sink = PlatformExternalDropSink();
  if (e.type == SelectionNotify) {
    // Other selection transfers end in SelectionNotify too. Returning false leaves those to the
    // caller; only the answer to our own request for the dropped data is taken.
    if (e.xselection.selection != a.selection || !g_target.waitingData || e.xselection.requestor != g_target.xid)
      return false;
    uint32_t performed = DROPEFFECT_NONE;
    std::vector<uint8_t> bytes;
    Atom type = None;
    if (e.xselection.property != None && ReadProperty(d, g_target.xid, e.xselection.property, &type, &bytes)) {
      if (g_target.format == CF_UNICODETEXT) bytes = Utf8ToWideBytes(bytes);
      if (sink)
        performed = sink->drop(g_target.window, g_target.format, bytes.data(), bytes.size(), g_target.last, 0,
                               g_target.allowed);
    } else if (sink) {
      // The data was refused or could not be read. The sink was entered, so it gets a leave in
      // place of the drop, and performed stays none.
      sink->leave(g_target.window);
    }
    if (e.xselection.property != None) XDeleteProperty(d, g_target.xid, e.xselection.property);
    // Sent after a failure as well, since the source waits for XdndFinished before it ends its
    // drag.
    FinishTarget(d, performed);
    return true;
  }
  if (e.type != ClientMessage) return false;
  const Atom kind = e.xclient.message_type;
  if (kind != a.enter && kind != a.position && kind != a.leave && kind != a.drop) return false;
  const Window source = static_cast<Window>(e.xclient.data.l[0]);
  const Window xid = e.xclient.window;
  const PlatformWindow window = host.windowOf ? host.windowOf(xid) : 0;
  // The message is XDND but the window is no longer ours or not known. It counts as handled, so
  // nobody else tries it.
  if (!window) return true;
  if (kind == a.enter) {
    // A new enter while a drag is still recorded means that its leave never came; the sink is
    // released from the old one first.
    if (g_target.source) LeaveTarget();
    g_target.source = source;
    g_target.xid = xid;
    g_target.window = window;
    // The message has room for three types. Bit 0 says there are more, and then the full list is
    // read from the source window's XdndTypeList property.
    if (e.xclient.data.l[1] & 1) {
      std::vector<uint8_t> list;
      Atom type = None;
      if (ReadProperty(d, source, a.typeList, &type, &list)) {
        for (size_t i = 0; i + sizeof(long) <= list.size(); i += sizeof(long)) {
          long value = 0;
          std::memcpy(&value, list.data() + i, sizeof value);
          g_target.types.push_back(static_cast<Atom>(value));
        }
      }
    } else {
      for (int i = 2; i <= 4; ++i)
        if (e.xclient.data.l[i]) g_target.types.push_back(static_cast<Atom>(e.xclient.data.l[i]));
    }
    return true;
  }
  // Leftovers from a drag that is no longer the current one are swallowed without touching the
  // record.
  if (source != g_target.source || xid != g_target.xid) return true;
  if (kind == a.position) {
    const long packed = e.xclient.data.l[2];
    // x is in the high and y in the low 16 bits: 0x012C00C8 gives x = 0x012C = 300 and y = 0x00C8
    // = 200.
    g_target.last = {static_cast<int32_t>((packed >> 16) & 0xFFFF), static_cast<int32_t>(packed & 0xFFFF)};
    g_target.allowed = EffectsOfAction(a, static_cast<Atom>(e.xclient.data.l[4]));
    // The sink is entered on the first position and not on XdndEnter, because only now are the
    // point and the action known.
    if (!g_target.entered && sink) {
      std::vector<uint32_t> formats;
      std::vector<Atom> types;
      for (Atom t : g_target.types) {
        const uint32_t f = FormatOfType(a, t);
        // Several types can map to one format; the first one listed stands for it. UTF8_STRING
        // followed by text/plain offers CF_UNICODETEXT once and later asks for UTF8_STRING.
        if (f && std::find(formats.begin(), formats.end(), f) == formats.end()) {
          formats.push_back(f);
          types.push_back(t);
        }
      }
      // Set even if the sink then takes no format, so that enter is not called again at each
      // further position.
      g_target.entered = true;
      g_target.format = sink->enter(window, formats.data(), static_cast<int32_t>(formats.size()), g_target.last, 0,
                                    g_target.allowed);
      for (size_t i = 0; i < formats.size(); ++i)
        if (formats[i] == g_target.format) g_target.chosenType = types[i];
    }
    g_target.effect = sink && g_target.format ? sink->over(window, g_target.last, 0, g_target.allowed) : 0;
    // Bit 0 accepts the drop, and bit 1 asks for positions to keep coming although the rectangle
    // is empty. The flags are therefore 3 when accepted and 2 when refused.
    SendClient(d, source, a.status, static_cast<long>(xid), (g_target.effect ? 1 : 0) | 2, 0, 0,
               static_cast<long>(ActionOfEffect(a, g_target.effect)));
    return true;
  }
  if (kind == a.leave) {
    LeaveTarget();
    return true;
  }
  // Drop: ask for the data in the chosen type; it comes as SelectionNotify.
  if (!g_target.effect || g_target.chosenType == None) {
    if (sink && g_target.entered) sink->leave(window);
    FinishTarget(d, DROPEFFECT_NONE);
    return true;
  }
  g_target.waitingData = true;
  // The source writes the data into our property on xid. The time comes from the drop message, so
  // the request refers to the selection as it was owned at the drop.
  XConvertSelection(d, a.selection, g_target.chosenType, a.property, xid, static_cast<Time>(e.xclient.data.l[2]));
  return true;
}

namespace {

// The window under the root point that takes XDND drops: the deepest one
// with XdndAware on the way down (managers' frames hold the clients).
Window AwareWindowAt(Display* d, Window root, int x, int y, Window skip) {
  const LDndAtoms a = Atoms(d);
  Window parent = root, found = 0;
  for (int depth = 0; depth < 16; ++depth) {
    int cx = 0, cy = 0;
    Window child = 0;
    // x and y stay root coordinates; the call reports which child of parent lies under them. The
    // descent ends where there is no child or where the drag's own helper window is met.
    if (!XTranslateCoordinates(d, root, parent, x, y, &cx, &cy, &child) || child == 0 || child == skip) break;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // One item is enough to show that the property is there; the version in it is not compared.
    if (XGetWindowProperty(d, child, a.aware, 0, 1, False, XA_ATOM, &type, &format, &count, &after, &data) ==
            Success &&
        type != None && count > 0) {
      found = child;
    }
    if (data) XFree(data);
    // The first aware window on the way down wins, so windows inside it are not examined.
    if (found) break;
    parent = child;
  }
  return found;
}

Atom TypeOfFormat(const LDndAtoms& a, uint32_t format) {
  if (format == CF_HDROP) return a.uriList;
  if (format == CF_UNICODETEXT) return a.utf8;
  return None;  // our registered formats stay among our own windows
}

}  // namespace

// Blocks the display thread in a loop of its own until the drag is over. At any moment at most one
// of target and ours is set, which decides whether X messages or sink calls are used. Every path
// after the helper window is made runs through the clean-up at the end.
uint32_t PlatformX11DoDragDrop(const std::vector<LDragOffer>& offers, uint32_t allowed, void (*grabbed)(void*),
                               void* context) {
  LX11DndHost host;
  if (offers.empty() || !X11CurrentDndHost(&host)) return DROPEFFECT_NONE;
  Display* d = host.display;
  const LDndAtoms a = Atoms(d);
  // What other programs see: files and text (text also as plain UTF-8).
  std::vector<std::pair<Atom, const LDragOffer*>> external;
  for (const LDragOffer& o : offers) {
    // Registered formats give None and are left out here. The list points into offers, which must
    // not change during the drag.
    if (Atom t = TypeOfFormat(a, o.format)) {
      external.push_back({t, &o});
      if (t == a.utf8) external.push_back({a.textUtf8, &o});
    }
  }
  XSetWindowAttributes attributes{};
  attributes.override_redirect = True;
  attributes.event_mask = ButtonReleaseMask | PointerMotionMask | KeyPressMask;
  // A 1x1 input-only window just off the screen, so nothing shows. It owns the selection, holds
  // the grabs and is the source window that targets answer to. Override-redirect keeps the window
  // manager from placing it.
  const Window own = XCreateWindow(d, host.root, -10, -10, 1, 1, 0, CopyFromParent, InputOnly, CopyFromParent,
                                   CWOverrideRedirect | CWEventMask, &attributes);
  // Mapping is needed: the server refuses a pointer grab on a window that is not viewable.
  XMapWindow(d, own);
  std::vector<Atom> typeList;
  for (const auto& t : external) typeList.push_back(t.first);
  XChangeProperty(d, own, a.typeList, XA_ATOM, 32, PropModeReplace, reinterpret_cast<unsigned char*>(typeList.data()),
                  static_cast<int>(typeList.size()));
  XSetSelectionOwner(d, a.selection, own, CurrentTime);
  XSync(d, False);
  const bool pointer = XGrabPointer(d, own, False, ButtonReleaseMask | PointerMotionMask, GrabModeAsync, GrabModeAsync,
                                    None, None, CurrentTime) == GrabSuccess;
  // Lets Esc reach the loop whichever window has the focus.
  if (pointer) XGrabKeyboard(d, own, False, GrabModeAsync, GrabModeAsync, CurrentTime);
  uint32_t performed = DROPEFFECT_NONE;
  if (pointer) {
    if (grabbed) grabbed(context);
    const LExternalDropSink* sink = PlatformExternalDropSink();
    Window target = 0;             // another program's window
    PlatformWindow ours = 0;       // or one of ours
    uint32_t oursFormat = 0, oursEffect = DROPEFFECT_NONE;
    bool waitingStatus = false, accepted = false, pendingPosition = false, dropAsked = false, waitingFinish = false;
    LPoint at{};
    Atom acceptedAction = None;
    const auto start = std::chrono::steady_clock::now();
    // Sends the newest point and marks a status as outstanding. At (300, 200) the packed word is
    // 300 * 65536 + 200 = 19661000.
    auto sendPosition = [&] {
      SendClient(d, target, a.position, static_cast<long>(own), 0, static_cast<long>(at.x) << 16 | (at.y & 0xFFFF),
                 CurrentTime, static_cast<long>(ActionOfEffect(a, allowed)));
      waitingStatus = true;
      pendingPosition = false;
    };
    // Only an accepted drop leads to an XdndFinished worth waiting for. After a leave
    // waitingFinish stays false, and the callers copy it into running to end the loop.
    auto sendDrop = [&] {
      if (accepted) {
        SendClient(d, target, a.drop, static_cast<long>(own), 0, CurrentTime, 0, 0);
        waitingFinish = true;
      } else {
        SendClient(d, target, a.leave, static_cast<long>(own), 0, 0, 0, 0);
      }
    };
    bool running = true;
    while (running) {
      if (!XPending(d)) {
        XFlush(d);
        pollfd wait{ConnectionNumber(d), POLLIN, 0};
        // Looked at only while no event is queued; the poll below wakes every 250 ms for it. It
        // also bounds the wait for a target that never answers.
        if (std::chrono::steady_clock::now() - start > std::chrono::seconds(60)) break;
        poll(&wait, 1, 250);
        continue;
      }
      XEvent e;
      XNextEvent(d, &e);
      switch (e.type) {
        case MotionNotify:
        case ButtonRelease: {
          const bool release = e.type == ButtonRelease;
          // Releasing another button does not end the drag; this break leaves the switch, not the
          // loop.
          if (release && e.xbutton.button != Button1) break;
          at = release ? LPoint{e.xbutton.x_root, e.xbutton.y_root} : LPoint{e.xmotion.x_root, e.xmotion.y_root};
          const Window under = AwareWindowAt(d, host.root, at.x, at.y, own);
          const PlatformWindow mine = under && host.windowOf ? host.windowOf(under) : 0;
          // While the pointer stays on one of our windows, the X window found under it does not
          // matter. Outside ours, a change of the X window alone means a new target.
          if (mine != ours || (!mine && under != target)) {
            if (ours && sink) sink->leave(ours);
            if (target) SendClient(d, target, a.leave, static_cast<long>(own), 0, 0, 0, 0);
            ours = mine;
            target = mine ? 0 : under;
            // The answers of the previous target say nothing about the new one.
            accepted = false;
            waitingStatus = false;
            if (ours && sink) {
              std::vector<uint32_t> formats;
              for (const LDragOffer& o : offers) formats.push_back(o.format);
              oursFormat = sink->enter(ours, formats.data(), static_cast<int32_t>(formats.size()), at, 0, allowed);
            } else if (target) {
              // Files plus text make exactly three types (the URI list and the two UTF-8 names),
              // which fit in the message with the flag clear. The version sits in the top byte.
              const bool many = external.size() > 3;
              long types[3] = {0, 0, 0};
              for (size_t i = 0; i < 3 && i < external.size(); ++i) types[i] = static_cast<long>(external[i].first);
              SendClient(d, target, a.enter, static_cast<long>(own), kXdndVersion << 24 | (many ? 1 : 0), types[0],
                         types[1], types[2]);
            }
          }
          if (ours && sink) {
            oursEffect = oursFormat ? sink->over(ours, at, 0, allowed) : DROPEFFECT_NONE;
          } else if (target) {
            // One position is in flight at a time. Further moves only update at, and the status
            // handler then sends the latest point, so a slow target is not flooded.
            if (waitingStatus) {
              pendingPosition = true;
            } else {
              sendPosition();
            }
          }
          if (!release) break;
          if (ours && sink) {
            const LDragOffer* chosen = nullptr;
            for (const LDragOffer& o : offers)
              if (o.format == oursFormat) chosen = &o;
            if (chosen && oursEffect) {
              performed = sink->drop(ours, chosen->format, chosen->bytes.data(), chosen->bytes.size(), at, 0, allowed);
            } else {
              sink->leave(ours);
            }
            running = false;
          } else if (target) {
            // The step above has left a status outstanding, so the drop is decided when that
            // status arrives.
            dropAsked = true;
            if (!waitingStatus) {
              sendDrop();
              running = waitingFinish;
            }
          } else {
            running = false;
          }
          break;
        }
        case KeyPress:
          if (XLookupKeysym(&e.xkey, 0) == XK_Escape) {
            if (target) SendClient(d, target, a.leave, static_cast<long>(own), 0, 0, 0, 0);
            if (ours && sink) sink->leave(ours);
            running = false;
          }
          break;
        case ClientMessage:
          // A late status from a window the pointer has already left does not match target and is
          // not taken as an answer.
          if (e.xclient.message_type == a.status && e.xclient.window == own &&
              static_cast<Window>(e.xclient.data.l[0]) == target) {
            waitingStatus = false;
            accepted = e.xclient.data.l[1] & 1;
            acceptedAction = static_cast<Atom>(e.xclient.data.l[4]);
            // A requested drop goes before a held-back position, which no longer matters once the
            // button is up.
            if (dropAsked) {
              sendDrop();
              running = waitingFinish;
            } else if (pendingPosition) {
              sendPosition();
            }
          } else if (e.xclient.message_type == a.finished && e.xclient.window == own) {
            const bool done = e.xclient.data.l[1] & 1;
            Atom action = static_cast<Atom>(e.xclient.data.l[2]);
            // If the target names no action, the one from its last status counts. The mask then
            // limits the result: a reported move when only copy is allowed yields none.
            if (action == None) action = acceptedAction;
            performed = done ? EffectsOfAction(a, action) & allowed : DROPEFFECT_NONE;
            running = false;
          } else if (host.otherEvent) {
            // This loop takes every event off the shared connection, so whatever is not the drag's
            // must be handed on or it would be lost.
            host.otherEvent(e);
          }
          break;
        case SelectionRequest: {
          XSelectionRequestEvent& r = e.xselectionrequest;
          XEvent reply{};
          reply.xselection.type = SelectionNotify;
          reply.xselection.display = d;
          reply.xselection.requestor = r.requestor;
          reply.xselection.selection = r.selection;
          reply.xselection.target = r.target;
          reply.xselection.time = r.time;
          // None tells the requestor that it was refused; it is replaced only after data has been
          // written.
          reply.xselection.property = None;
          if (r.selection == a.selection && r.property != None) {
            if (r.target == a.targets) {
              std::vector<Atom> list = typeList;
              list.push_back(a.targets);
              XChangeProperty(d, r.requestor, r.property, XA_ATOM, 32, PropModeReplace,
                              reinterpret_cast<unsigned char*>(list.data()), static_cast<int>(list.size()));
              reply.xselection.property = r.property;
            } else {
              for (const auto& t : external) {
                if (t.first != r.target) continue;
                // Text offers hold UTF-16 bytes and are converted on each request; file lists go
                // out as they are.
                std::vector<uint8_t> bytes =
                    t.second->format == CF_UNICODETEXT ? WideBytesToUtf8(t.second->bytes) : t.second->bytes;
                XChangeProperty(d, r.requestor, r.property, r.target, 8, PropModeReplace, bytes.data(),
                                static_cast<int>(bytes.size()));
                reply.xselection.property = r.property;
                break;
              }
            }
          }
          XSendEvent(d, r.requestor, False, NoEventMask, &reply);
          break;
        }
        default:
          if (host.otherEvent) host.otherEvent(e);
          break;
      }
    }
    XUngrabKeyboard(d, CurrentTime);
    XUngrabPointer(d, CurrentTime);
  }
  // Destroying the owner window also makes the server give up its ownership of the selection.
  XDestroyWindow(d, own);
  XFlush(d);
  return performed;
}
