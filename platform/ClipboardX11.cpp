// The CLIPBOARD selection on a connection of its own, served by a thread of
// its own, so requests from other programs are answered whatever the UI
// thread is doing. Only that thread calls Xlib here; the opener hands it
// commands and waits for their answers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "platform/Clipboard.h"
#include "platform/ClipboardInternal.h"
#include "platform/Utf8Codec.h"
#include "platform/X11Display.h"

namespace {

// Blocks above this go out in INCR pieces of this size.
constexpr size_t kIncrPiece = size_t{256} << 10;
// How long another program has to answer one request (or, in a piecewise
// transfer, to send its next piece).
std::atomic<uint32_t> g_answerMs{3000};

constexpr const char* kRtfName = "Rich Text Format";

struct LSelAtoms {
  Atom clipboard, targets, timestamp, multiple, incr, atom, integer, utf8, textPlainUtf8, string, text, rtf,
      applicationRtf, richText, bmp, property;
};

// A block going out in INCR pieces.
struct LOutgoing {
  Window requestor = 0;
  Atom property = 0;
  Atom type = 0;
  // A copy of its own, so a transfer goes on even when the selection is lost or the blocks change
  // midway.
  std::vector<uint8_t> data;
  size_t offset = 0;
};

// The request the opener waits on.
struct LFetch {
  // active is true while an answer is wanted: the handlers drop whatever arrives when it is false.
  // incr turns true when the owner announces pieces, done when the outcome is settled, with ok
  // telling which.
  bool active = false;
  bool incr = false;
  bool done = false;
  bool ok = false;
  Atom target = 0;
  Atom type = 0;
  std::vector<uint8_t> data;
};

// One connection and what its thread shares with callers. Callers push commands, wake the thread
// through the eventfd and wait on answered; the thread runs the commands between events and
// answers through fetch. Only Open and Close touch the display from another thread, before this
// thread starts and after it has ended.
struct LSelection {
  Display* display = nullptr;
  Window window = 0;
  LSelAtoms atoms{};
  int wake = -1;
  std::thread thread;
  std::string displayName;
  // Set by Close, or by Run when it ends on its own, and read and written under the lock. Once
  // true, no new batch of commands starts and waiting callers return.
  bool stop = false;
  // Under lock:
  std::mutex lock;
  std::condition_variable answered;
  std::deque<std::function<void()>> commands;
  std::shared_ptr<const LClipboardBlocks> served;
  bool owned = false;
  Time ownedAt = CurrentTime;
  // Used by the event handlers alone, which run on the selection's thread.
  std::vector<LOutgoing> outgoing;
  LFetch fetch;
  std::vector<Atom> foreignTargets;  // of the last TARGETS answer
};

// Guards g_sel and is held through a whole connect or disconnect, so two callers cannot open two
// connections. It is taken before a selection's own lock, never after.
std::mutex g_connectLock;
LSelection* g_sel = nullptr;

std::string AtomName(Display* d, Atom a) {
  char* name = XGetAtomName(d, a);
  if (!name) return {};
  std::string out = name;
  XFree(name);
  return out;
}

uint32_t RtfFormat() { return PlatformRegisterClipboardFormat(kRtfName); }

// UTF-16 block (NUL-ended) to UTF-8 without the NUL.
std::vector<uint8_t> Utf8OfWide(const std::vector<uint8_t>& bytes) {
  std::u16string text(bytes.size() / 2, u'\0');
  if (!text.empty()) std::memcpy(text.data(), bytes.data(), text.size() * 2);
  size_t end = text.find(u'\0');
  if (end != std::u16string::npos) text.resize(end);
  LCodecResult need = Utf16ToUtf8(text.data(), text.size(), nullptr, 0);
  std::vector<uint8_t> out(need.written);
  Utf16ToUtf8(text.data(), text.size(), reinterpret_cast<char*>(out.data()), out.size());
  return out;
}

// The reverse of Utf8OfWide: it stops at the first NUL or at the end of the bytes and adds a
// closing NUL unit, so "ab" gives 6 bytes.
std::vector<uint8_t> WideOfUtf8(const std::vector<uint8_t>& bytes) {
  const char* p = reinterpret_cast<const char*>(bytes.data());
  size_t n = std::find(bytes.begin(), bytes.end(), uint8_t{0}) - bytes.begin();
  LCodecResult need = Utf8ToUtf16(p, n, nullptr, 0);
  std::u16string text(need.written, u'\0');
  Utf8ToUtf16(p, n, text.data(), text.size());
  std::vector<uint8_t> out((text.size() + 1) * 2, 0);
  if (!text.empty()) std::memcpy(out.data(), text.data(), text.size() * 2);
  return out;
}

// Latin-1 bytes equal the first 256 code points, so each becomes a unit with its high byte zero,
// low byte first: E9 gives E9 00.
std::vector<uint8_t> WideOfLatin1(const std::vector<uint8_t>& bytes) {
  std::vector<uint8_t> out;
  for (uint8_t b : bytes) {
    if (b == 0) break;
    out.push_back(b);
    out.push_back(0);
  }
  out.push_back(0);
  out.push_back(0);
  return out;
}

uint32_t Le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }

// A DIB as a BMP file: the file header says where the pixels start.
std::vector<uint8_t> BmpOfDib(const std::vector<uint8_t>& dib) {
  if (dib.size() < 40) return {};
  uint32_t headerSize = Le32(dib.data());
  uint16_t bitCount = static_cast<uint16_t>(dib[14] | dib[15] << 8);
  uint32_t compression = Le32(dib.data() + 16);
  uint32_t used = Le32(dib.data() + 32);
  // The pixels follow the file header, the DIB header, any colour masks and the colour table. A
  // 40-byte header with 24 bits and no colours gives 14 + 40 = 54; with 8 bits and 0 colours used
  // the table has 256 entries, so 14 + 40 + 1024 = 1078. With a 40-byte header, compression 3 adds
  // 12 bytes of masks and 6 adds 16.
  uint64_t offset = 14 + uint64_t{headerSize};
  if (headerSize == 40 && (compression == 3 || compression == 6)) offset += compression == 3 ? 12 : 16;
  uint32_t colours = used != 0 ? used : (bitCount <= 8 ? 1u << bitCount : 0);
  offset += uint64_t{colours} * 4;
  uint64_t total = 14 + dib.size();
  // A pixel start past the end means a damaged header, and the file's size field has only 32 bits;
  // either way the empty result makes ServedBytes refuse the target.
  if (offset > total || total > 0xFFFFFFFFu) return {};
  std::vector<uint8_t> out(14);
  out[0] = 'B';
  out[1] = 'M';
  for (int i = 0; i < 4; ++i) {
    out[2 + i] = static_cast<uint8_t>(total >> (8 * i));
    out[10 + i] = static_cast<uint8_t>(offset >> (8 * i));
  }
  out.insert(out.end(), dib.begin(), dib.end());
  return out;
}

const LClipboardBlock* Find(const LClipboardBlocks& blocks, uint32_t format) {
  for (const LClipboardBlock& b : blocks) {
    if (b.format == format) return &b;
  }
  return nullptr;
}

// Our blocks as the targets other programs ask for.
std::vector<Atom> OfferedTargets(LSelection& s, const LClipboardBlocks& blocks) {
  const LSelAtoms& a = s.atoms;
  // MULTIPLE is left out because Serve refuses it.
  std::vector<Atom> targets = {a.targets, a.timestamp};
  uint32_t rtf = RtfFormat();
  for (const LClipboardBlock& b : blocks) {
    if (b.format == CF_UNICODETEXT || b.format == CF_TEXT) {
      // Text in both formats is offered once, since either block can serve all four targets.
      if (std::find(targets.begin(), targets.end(), a.utf8) == targets.end()) {
        targets.insert(targets.end(), {a.utf8, a.textPlainUtf8, a.string, a.text});
      }
    } else if (b.format == rtf) {
      targets.insert(targets.end(), {a.rtf, a.applicationRtf});
    } else if (b.format == CF_DIB || b.format == CF_DIBV5) {
      if (std::find(targets.begin(), targets.end(), a.bmp) == targets.end()) targets.push_back(a.bmp);
    } else {
      std::string name;
      // A format without a registered name, such as CF_BITMAP, has no target and is not offered.
      if (PlatformGetClipboardFormatName(b.format, &name)) targets.push_back(XInternAtom(s.display, name.c_str(), False));
    }
  }
  return targets;
}

// The bytes of a target from our blocks; false when we do not have it.
bool ServedBytes(LSelection& s, const LClipboardBlocks& blocks, Atom target, Atom* type, std::vector<uint8_t>* out) {
  const LSelAtoms& a = s.atoms;
  *type = target;
  if (target == a.utf8 || target == a.textPlainUtf8 || target == a.text || target == a.string) {
    if (const LClipboardBlock* b = Find(blocks, CF_UNICODETEXT)) {
      *out = Utf8OfWide(b->bytes);
    } else if (const LClipboardBlock* t = Find(blocks, CF_TEXT)) {
      *out = t->bytes;
      out->resize(std::find(out->begin(), out->end(), uint8_t{0}) - out->begin());
    } else {
      return false;
    }
    // TEXT lets the owner choose the encoding, so the reply names the one really used.
    if (target == a.text) *type = a.utf8;
    if (target == a.string) {
      // Latin-1: what does not fit becomes '?'.
      std::vector<uint8_t> wide = WideOfUtf8(*out);
      out->clear();
      for (size_t i = 0; i + 1 < wide.size(); i += 2) {
        uint16_t u = static_cast<uint16_t>(wide[i] | wide[i + 1] << 8);
        if (u == 0) break;
        // Counted per UTF-16 unit: U+00E9 gives the byte E9, U+20AC gives one '?', and a character
        // above U+FFFF, being two units, gives two.
        out->push_back(u < 256 ? static_cast<uint8_t>(u) : '?');
      }
    }
    return true;
  }
  if (target == a.rtf || target == a.applicationRtf) {
    const LClipboardBlock* b = Find(blocks, RtfFormat());
    if (!b) return false;
    *out = b->bytes;
    out->resize(std::find(out->begin(), out->end(), uint8_t{0}) - out->begin());
    return true;
  }
  if (target == a.bmp) {
    const LClipboardBlock* b = Find(blocks, CF_DIBV5);
    if (!b) b = Find(blocks, CF_DIB);
    if (!b) return false;
    *out = BmpOfDib(b->bytes);
    return !out->empty();
  }
  // A registered format under its own name; other names register nothing.
  std::string name = AtomName(s.display, target);
  for (const LClipboardBlock& b : blocks) {
    std::string known;
    if (!name.empty() && PlatformGetClipboardFormatName(b.format, &known) && known == name) {
      *out = b.bytes;
      return true;
    }
  }
  return false;
}

// Each path through Serve ends here, since the asking program waits for an answer; property None
// tells it that the request was refused. The other fields are copied from the request so that the
// asker can match the two.
void Notify(LSelection& s, const XSelectionRequestEvent& r, Atom property) {
  XEvent reply{};
  reply.xselection.type = SelectionNotify;
  reply.xselection.display = r.display;
  reply.xselection.requestor = r.requestor;
  reply.xselection.selection = r.selection;
  reply.xselection.target = r.target;
  reply.xselection.property = property;
  reply.xselection.time = r.time;
  XSendEvent(s.display, r.requestor, False, NoEventMask, &reply);
}

void Serve(LSelection& s, const XSelectionRequestEvent& r) {
  std::shared_ptr<const LClipboardBlocks> blocks;
  {
    std::lock_guard<std::mutex> hold(s.lock);
    if (s.owned) blocks = s.served;
  }
  // Older programs leave the property as None; the convention is to use the target's atom instead.
  Atom property = r.property != None ? r.property : r.target;
  if (!blocks || r.selection != s.atoms.clipboard || r.target == s.atoms.multiple) return Notify(s, r, None);
  if (r.target == s.atoms.targets) {
    std::vector<Atom> targets = OfferedTargets(s, *blocks);
    XChangeProperty(s.display, r.requestor, property, s.atoms.atom, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(targets.data()), static_cast<int>(targets.size()));
    return Notify(s, r, property);
  }
  if (r.target == s.atoms.timestamp) {
    // Xlib takes 32-bit property items as longs, whatever the size of a long.
    long time = static_cast<long>(s.ownedAt);
    XChangeProperty(s.display, r.requestor, property, s.atoms.integer, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&time), 1);
    return Notify(s, r, property);
  }
  Atom type = 0;
  std::vector<uint8_t> bytes;
  if (!ServedBytes(s, *blocks, r.target, &type, &bytes)) return Notify(s, r, None);
  if (bytes.size() <= kIncrPiece) {
    XChangeProperty(s.display, r.requestor, property, type, 8, PropModeReplace, bytes.data(),
                    static_cast<int>(bytes.size()));
    return Notify(s, r, property);
  }
  // INCR: announce the size; each deletion of the property asks for the
  // next piece, an empty piece ends it.
  XSelectInput(s.display, r.requestor, PropertyChangeMask);
  // The deletions are selected before the announcement is written: doing it later could miss the
  // first one, and the transfer would never start.
  long size = static_cast<long>(bytes.size());
  XChangeProperty(s.display, r.requestor, property, s.atoms.incr, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&size), 1);
  s.outgoing.push_back({r.requestor, property, type, std::move(bytes), 0});
  Notify(s, r, property);
}

// Called for each deleted property; one that belongs to no transfer is ignored. 600 KiB goes out
// as 256, 256 and 88 KiB; then offset equals the size, n is 0, and the empty piece is written
// before the entry is dropped.
void SendNextPiece(LSelection& s, const XPropertyEvent& p) {
  for (size_t i = 0; i < s.outgoing.size(); ++i) {
    LOutgoing& o = s.outgoing[i];
    if (o.requestor != p.window || o.property != p.atom) continue;
    size_t n = std::min(kIncrPiece, o.data.size() - o.offset);
    XChangeProperty(s.display, o.requestor, o.property, o.type, 8, PropModeReplace, o.data.data() + o.offset,
                    static_cast<int>(n));
    o.offset += n;
    if (n == 0) {
      XSelectInput(s.display, o.requestor, NoEventMask);
      s.outgoing.erase(s.outgoing.begin() + static_cast<std::ptrdiff_t>(i));
    }
    return;
  }
}

// Reads and deletes our property; false when it is missing or too big.
bool TakeProperty(LSelection& s, Atom* type, std::vector<uint8_t>* out, int* formatBits) {
  Atom actualType = None;
  int actualFormat = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  // The length is counted in 4-byte units: 64 MiB / 4 + 1, one more than the limit. Whatever lies
  // beyond it shows in after, and the property then stays, as it is deleted only when read to its
  // end.
  long longs = static_cast<long>(kClipboardForeignLimit / 4 + 1);
  if (XGetWindowProperty(s.display, s.window, s.atoms.property, 0, longs, True, AnyPropertyType, &actualType,
                         &actualFormat, &count, &after, &data) != Success) {
    return false;
  }
  size_t unit = actualFormat == 32 ? sizeof(long) : static_cast<size_t>(actualFormat / 8);
  bool ok = actualType != None && after == 0;
  if (ok && data) {
    if (actualFormat == 32) {
      // Xlib hands 32-bit items as longs; keep 4 bytes each.
      const long* items = reinterpret_cast<const long*>(data);
      for (unsigned long i = 0; i < count; ++i) {
        uint32_t v = static_cast<uint32_t>(items[i]);
        // Written low byte first whatever the machine, which is how ClipboardX11Foreign reads the
        // atoms back with Le32.
        for (int b = 0; b < 4; ++b) out->push_back(static_cast<uint8_t>(v >> (8 * b)));
      }
    } else {
      out->insert(out->end(), data, data + count * unit);
    }
  }
  if (data) XFree(data);
  *type = actualType;
  *formatBits = actualFormat;
  return ok;
}

// The opener reads and resets the fetch from its own thread, so every look
// at it here is under the lock; the X calls stay outside it.
void FinishLocked(LSelection& s, bool ok) {
  s.fetch.ok = ok;
  s.fetch.done = true;
  s.fetch.active = false;
  s.answered.notify_all();
}

void Finish(LSelection& s, bool ok) {
  std::lock_guard<std::mutex> hold(s.lock);
  FinishLocked(s, ok);
}

// Whether the opener still waits for a plain (incr false) or piecewise
// (incr true) answer to this target.
bool Awaiting(LSelection& s, bool incr, Atom target) {
  std::lock_guard<std::mutex> hold(s.lock);
  return s.fetch.active && s.fetch.incr == incr && (target == None || s.fetch.target == target);
}

void OnSelectionNotify(LSelection& s, const XSelectionEvent& e) {
  if (e.requestor != s.window || !Awaiting(s, false, e.target)) return;
  if (e.property == None) return Finish(s, false);
  Atom type = None;
  int bits = 0;
  std::vector<uint8_t> data;
  bool taken = TakeProperty(s, &type, &data, &bits);
  std::lock_guard<std::mutex> hold(s.lock);
  // The opener may have given up meanwhile.
  if (!s.fetch.active || s.fetch.target != e.target) return;
  if (!taken) return FinishLocked(s, false);
  if (type == s.atoms.incr) {
    // The deletion above asked for the first piece.
    s.fetch.incr = true;
    s.fetch.data.clear();
    return;
  }
  s.fetch.type = type;
  s.fetch.data = std::move(data);
  FinishLocked(s, true);
}

void OnPropertyNotify(LSelection& s, const XPropertyEvent& p) {
  // Deletions drive the pieces we send, new values the pieces we receive. Deleting our own
  // property also comes by here, finds no matching transfer and does nothing.
  if (p.state == PropertyDelete) return SendNextPiece(s, p);
  // The INCR announcement raises a new value too, but the owner writes it before it notifies, so
  // incr is still false then and it is not taken for a piece.
  if (p.window != s.window || p.atom != s.atoms.property || !Awaiting(s, true, None)) return;
  Atom type = None;
  int bits = 0;
  std::vector<uint8_t> piece;
  bool taken = TakeProperty(s, &type, &piece, &bits);
  std::lock_guard<std::mutex> hold(s.lock);
  if (!s.fetch.active || !s.fetch.incr) return;
  if (!taken) return FinishLocked(s, false);
  // Reading a piece deletes the property, which asks for the next; an empty one is the end, and
  // its type stands for the whole.
  if (piece.empty()) {
    s.fetch.type = type;
    return FinishLocked(s, true);
  }
  if (s.fetch.data.size() + piece.size() > kClipboardForeignLimit) return FinishLocked(s, false);
  s.fetch.data.insert(s.fetch.data.end(), piece.begin(), piece.end());
}

void HandleEvent(LSelection& s, XEvent& e) {
  switch (e.type) {
    case SelectionRequest: Serve(s, e.xselectionrequest); break;
    case SelectionClear: {
      std::lock_guard<std::mutex> hold(s.lock);
      if (e.xselectionclear.selection == s.atoms.clipboard) {
        s.owned = false;
        s.served.reset();
      }
      break;
    }
    case SelectionNotify: OnSelectionNotify(s, e.xselection); break;
    case PropertyNotify: OnPropertyNotify(s, e.xproperty); break;
    default: break;
  }
}

// The thread's loop: run the commands, handle events until none is left, then sleep until the
// connection or the eventfd has something. It ends when stop is set or the connection fails.
void Run(LSelection* s) {
  for (;;) {
    std::deque<std::function<void()>> commands;
    {
      std::lock_guard<std::mutex> hold(s->lock);
      if (s->stop) break;
      // Swapped out so that the commands run without the lock: they take it themselves.
      commands.swap(s->commands);
    }
    for (auto& c : commands) c();
    while (XPending(s->display)) {
      XEvent e;
      XNextEvent(s->display, &e);
      HandleEvent(*s, e);
    }
    // Flushing may read events into Xlib's queue; then there is no waiting.
    XFlush(s->display);
    if (XEventsQueued(s->display, QueuedAlready) > 0) continue;
    pollfd fds[2] = {{ConnectionNumber(s->display), POLLIN, 0}, {s->wake, POLLIN, 0}};
    if (poll(fds, 2, -1) < 0 && errno != EINTR) break;
    if (fds[0].revents & (POLLHUP | POLLERR)) break;
    if (fds[1].revents & POLLIN) {
      // One read sets the eventfd's counter back to zero, however many writes woke it; left
      // unread, poll would return at once from then on.
      uint64_t count = 0;
      (void)!read(s->wake, &count, sizeof count);
    }
  }
  // A lost connection or the end: any waiting opener gives up.
  std::lock_guard<std::mutex> hold(s->lock);
  // Needed when the connection broke: callers that come later return at once instead of waiting,
  // and the next ClipboardX11Connect sees it and opens a new connection.
  s->stop = true;
  s->fetch.done = true;
  s->fetch.ok = false;
  s->answered.notify_all();
}

// Runs the command on the selection's thread and waits until it is done.
template <typename Work>
void OnThread(LSelection& s, Work work) {
  // The command holds references to this frame, so the frame must outlive it. The call must not be
  // made with the lock held, nor from the selection's own thread, which would wait for itself.
  // After an early end through stop the command may not have run, so callers give their results a
  // start value.
  bool done = false;
  std::unique_lock<std::mutex> hold(s.lock);
  s.commands.push_back([&s, &done, &work] {
    work();
    std::lock_guard<std::mutex> inner(s.lock);
    done = true;
    s.answered.notify_all();
  });
  uint64_t one = 1;
  (void)!write(s.wake, &one, sizeof one);
  s.answered.wait(hold, [&] { return done || s.stop; });
}

// Asks the owner for the target and waits for the whole answer.
bool Request(LSelection& s, Atom target, std::vector<uint8_t>* out, Atom* type) {
  {
    std::lock_guard<std::mutex> hold(s.lock);
    // Set up before the command is queued, so that even the quickest answer finds the fetch
    // active; a fresh LFetch drops what an abandoned request gathered.
    s.fetch = LFetch{};
    s.fetch.active = true;
    s.fetch.target = target;
  }
  OnThread(s, [&s, target] {
    XDeleteProperty(s.display, s.window, s.atoms.property);
    XConvertSelection(s.display, s.atoms.clipboard, target, s.atoms.property, s.window, CurrentTime);
  });
  std::unique_lock<std::mutex> hold(s.lock);
  // The owner may stay silent; an INCR transfer keeps the clock running
  // while its pieces come.
  size_t seen = 0;
  // Each turn waits one answer time, and another follows only if bytes came in during the last.
  // With 3000 ms, an owner that sends pieces at 1 s and 2 s is waited for until 6 s, then given up
  // if nothing more comes.
  for (;;) {
    auto answerTime = std::chrono::milliseconds(g_answerMs.load());
    if (s.answered.wait_for(hold, answerTime, [&] { return s.fetch.done || s.stop; })) break;
    if (s.fetch.data.size() == seen) break;
    seen = s.fetch.data.size();
  }
  bool ok = s.fetch.done && s.fetch.ok;
  // After a timeout this tells the thread to drop an answer that still comes.
  s.fetch.active = false;
  if (ok) {
    *out = std::move(s.fetch.data);
    *type = s.fetch.type;
  }
  s.fetch.data.clear();
  return ok;
}

Window Owner(LSelection& s) {
  // Stays 0 when the thread has stopped, which ClipboardX11Foreign reads as no owner.
  Window owner = 0;
  OnThread(s, [&] { owner = XGetSelectionOwner(s.display, s.atoms.clipboard); });
  return owner;
}

// A broken connection only ends the selection's thread, never the program.
void OnLostConnection(Display*, void*) {}

LSelection* Open(const std::string& name) {
  Display* d = XOpenDisplay(name.c_str());
  if (!d) return nullptr;
  XSetIOErrorExitHandler(d, OnLostConnection, nullptr);
  auto* s = new LSelection;
  s->display = d;
  s->displayName = name;
  s->window = XCreateSimpleWindow(d, DefaultRootWindow(d), -10, -10, 1, 1, 0, 0, 0);
  XSelectInput(d, s->window, PropertyChangeMask);
  auto atom = [d](const char* n) { return XInternAtom(d, n, False); };
  s->atoms = {atom("CLIPBOARD"), atom("TARGETS"), atom("TIMESTAMP"), atom("MULTIPLE"), atom("INCR"), XA_ATOM,
              XA_INTEGER, atom("UTF8_STRING"), atom("text/plain;charset=utf-8"), XA_STRING, atom("TEXT"),
              atom("text/rtf"), atom("application/rtf"), atom("text/richtext"), atom("image/bmp"),
              atom("RODUVIDO_CLIPBOARD")};
  XFlush(d);
  s->wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  // From here on the display belongs to the new thread, so all setup calls come before.
  s->thread = std::thread(Run, s);
  return s;
}

void Close(LSelection* s) {
  {
    std::lock_guard<std::mutex> hold(s->lock);
    s->stop = true;
    s->answered.notify_all();
  }
  uint64_t one = 1;
  (void)!write(s->wake, &one, sizeof one);
  // The thread must have ended before the display, the eventfd and the lock it uses are freed.
  s->thread.join();
  XDestroyWindow(s->display, s->window);
  XCloseDisplay(s->display);
  close(s->wake);
  delete s;
}

LSelection* Current() {
  std::lock_guard<std::mutex> hold(g_connectLock);
  return g_sel;
}

}  // namespace

bool ClipboardX11Connect() {
  if (!PlatformX11DisplayOpen()) return false;
  std::lock_guard<std::mutex> hold(g_connectLock);
  std::string name = PlatformDisplayName();
  if (g_sel && g_sel->displayName == name) {
    std::lock_guard<std::mutex> inner(g_sel->lock);
    if (!g_sel->stop) return true;
  }
  if (g_sel) {
    Close(g_sel);
    g_sel = nullptr;
  }
  g_sel = Open(name);
  return g_sel != nullptr;
}

bool ClipboardX11Foreign(std::vector<uint32_t>* formats) {
  LSelection* s = Current();
  formats->clear();
  if (!s) return false;
  Window owner = Owner(*s);
  // Our own window as owner means the store's blocks are the current content, so there is nothing
  // to fetch.
  if (owner == None || owner == s->window) return false;
  std::vector<uint8_t> bytes;
  Atom type = None;
  std::vector<Atom> targets;
  // A failed request leaves the list empty: the owner still counts as foreign, only with no
  // formats.
  if (Request(*s, s->atoms.targets, &bytes, &type)) {
    for (size_t i = 0; i + 4 <= bytes.size(); i += 4) targets.push_back(Le32(bytes.data() + i));
  }
  const LSelAtoms& a = s->atoms;
  auto add = [formats](uint32_t f) {
    if (std::find(formats->begin(), formats->end(), f) == formats->end()) formats->push_back(f);
  };
  std::vector<std::pair<Atom, std::string>> names;
  // One command fetches all the names, since only the selection's thread may call Xlib; the
  // matching below then runs on the caller's thread.
  OnThread(*s, [&] {
    for (Atom t : targets) names.emplace_back(t, AtomName(s->display, t));
  });
  for (auto& [t, name] : names) {
    if (t == a.utf8 || t == a.textPlainUtf8 || t == a.string || t == a.text) {
      add(CF_UNICODETEXT);
    } else if (t == a.rtf || t == a.applicationRtf || t == a.richText) {
      add(RtfFormat());
    } else if (t == a.bmp) {
      add(CF_DIB);
    } else if (t != a.targets && t != a.timestamp && t != a.multiple && !name.empty()) {
      // Numbers are given out without gaps, so the walk ends at the first one that has no name.
      uint32_t format = 0;
      // Only names this program registered are its private formats.
      for (uint32_t f = 0xC000; PlatformGetClipboardFormatName(f, nullptr); ++f) {
        std::string known;
        PlatformGetClipboardFormatName(f, &known);
        if (known == name) format = f;
      }
      if (format) add(format);
    }
  }
  std::lock_guard<std::mutex> hold(s->lock);
  // Kept for ClipboardX11Fetch, which asks only for targets on this list and so relies on an
  // earlier call to this function.
  s->foreignTargets = targets;
  return true;
}

bool ClipboardX11Fetch(uint32_t format, std::vector<uint8_t>* out) {
  LSelection* s = Current();
  if (!s) return false;
  std::vector<Atom> offered;
  {
    std::lock_guard<std::mutex> hold(s->lock);
    offered = s->foreignTargets;
  }
  const LSelAtoms& a = s->atoms;
  auto offers = [&](Atom t) { return std::find(offered.begin(), offered.end(), t) != offered.end(); };
  // In order of preference: the first one offered is asked for, and if that fails no other is
  // tried.
  std::vector<Atom> wanted;
  if (format == CF_UNICODETEXT) {
    wanted = {a.utf8, a.textPlainUtf8, a.string};
  } else if (format == RtfFormat()) {
    wanted = {a.rtf, a.applicationRtf, a.richText};
  } else if (format == CF_DIB) {
    wanted = {a.bmp};
  } else {
    std::string name;
    if (!PlatformGetClipboardFormatName(format, &name)) return false;
    Atom t = None;
    OnThread(*s, [&] { t = XInternAtom(s->display, name.c_str(), False); });
    wanted = {t};
  }
  for (Atom t : wanted) {
    if (!offers(t)) continue;
    std::vector<uint8_t> bytes;
    Atom type = None;
    if (!Request(*s, t, &bytes, &type)) return false;
    if (format == CF_UNICODETEXT) {
      *out = t == a.string ? WideOfLatin1(bytes) : WideOfUtf8(bytes);
    } else if (format == CF_DIB) {
      if (bytes.size() <= 14 || bytes[0] != 'B' || bytes[1] != 'M') return false;
      out->assign(bytes.begin() + 14, bytes.end());
    } else {
      *out = std::move(bytes);
    }
    return true;
  }
  return false;
}

void ClipboardX11Own(std::shared_ptr<const LClipboardBlocks> blocks) {
  LSelection* s = Current();
  if (!s) return;
  OnThread(*s, [s, &blocks] {
    // A server time for the ownership: the time of a property change of ours.
    XChangeProperty(s->display, s->window, s->atoms.property, XA_STRING, 8, PropModeAppend, nullptr, 0);
    XEvent e;
    XWindowEvent(s->display, s->window, PropertyChangeMask, &e);
    // Other property events of our window met while waiting are handled, not dropped; events of
    // other kinds stay queued for Run.
    while (e.xproperty.atom != s->atoms.property) {
      HandleEvent(*s, e);
      XWindowEvent(s->display, s->window, PropertyChangeMask, &e);
    }
    Time at = e.xproperty.time;
    XSetSelectionOwner(s->display, s->atoms.clipboard, s->window, at);
    // The server ignores a claim whose time is older than the current ownership, so only this
    // question tells whether it worked.
    bool owned = XGetSelectionOwner(s->display, s->atoms.clipboard) == s->window;
    std::lock_guard<std::mutex> hold(s->lock);
    s->owned = owned;
    s->ownedAt = at;
    s->served = owned ? blocks : nullptr;
  });
}

void ClipboardX11SetAnswerTime(uint32_t milliseconds) { g_answerMs = milliseconds; }

void ClipboardX11Disconnect() {
  std::lock_guard<std::mutex> hold(g_connectLock);
  if (g_sel) Close(g_sel);
  g_sel = nullptr;
}
