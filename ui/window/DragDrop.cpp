/*
 * Runs drags between the program's own windows and takes drops arriving from other programs.
 * Clients register by window handle in a map, and the window under the pointer is resolved to a
 * client by walking up its parents. The local drag loop and the callbacks for foreign drags both
 * drive the same client calls: enter, then over, then leave or drop. Where no client is found, a
 * foreign file drag can still go to a window that accepts WM_DROPFILES. The maps and the record of
 * the foreign drag are shared without locks, so all of this belongs on the UI thread.
 */
#include "ui/window/DragDrop.h"

#include <algorithm>
#include <map>

#include "frame/ImageBuffer.h"
#include "platform/WindowInput.h"
#include "platform/X11Display.h"
#include "platform/X11DragSource.h"
#include "ui/window/WindowBase.h"

namespace {

// The registered targets by window (UI thread only).
std::map<PlatformWindow, LDropTargetClient*>& Targets() {
  // The pointers are not owned; each client removes its own entry in Revoke.
  static std::map<PlatformWindow, LDropTargetClient*> targets;
  return targets;
}

// Windows that take shell file drops (WM_DROPFILES).
std::map<PlatformWindow, int>& FileDropWindows() {
  // The value counts AcceptDroppedFiles calls, and the entry goes when StopAcceptingDroppedFiles
  // has brought it down to 0.
  static std::map<PlatformWindow, int> windows;
  return windows;
}

}  // namespace

// Copies out the first block whose format matches. The medium is a bit mask, so one shared bit is
// enough, while index, format and aspect must be equal. The output is cleared first and stays
// empty when nothing matches.
int32_t LDataObject::GetData(const LFormatEtc* request, std::vector<uint8_t>* out) const {
  if (!request || !out) return kDropE_INVALIDARG;
  out->clear();
  if (formats_.empty()) return kDV_E_FORMATETC;
  for (size_t i = 0; i < formats_.size(); ++i) {
    const LFormatEtc& f = formats_[i];
    if ((f.tymed & request->tymed) && f.lindex == request->lindex && f.format == request->format &&
        f.aspect == request->aspect) {
      *out = blocks_[i];
      return kDropS_OK;
    }
  }
  return kDV_E_FORMATETC;
}

// Looks at medium and format only, not at lindex. On failure the last entry looked at decides the
// code: a shared medium with another format gives kDV_E_CLIPFORMAT, but a following entry without
// a shared medium turns that into kDV_E_TYMED.
int32_t LDataObject::QueryGetData(const LFormatEtc* request) const {
  if (!request) return kDV_E_FORMATETC;
  if (!(request->aspect & kDvAspectContent)) return kDV_E_DVASPECT;
  if (formats_.empty()) return kDV_E_TYMED;
  int32_t answer = kDV_E_TYMED;
  for (const LFormatEtc& f : formats_) {
    if (f.tymed & request->tymed) {
      if (f.format == request->format) return kDropS_OK;
      answer = kDV_E_CLIPFORMAT;
    } else {
      answer = kDV_E_TYMED;
    }
  }
  return answer;
}

// Both vectors grow together, so formats_[i] always describes blocks_[i]. Null data of size 0 is
// allowed and stores an empty block, which ExternalEnter relies on. A repeated format is appended,
// and GetData goes on finding the earlier one.
int32_t LDataObject::SetData(const LFormatEtc& format, const uint8_t* data, size_t size) {
  if (size > kDropDataLimit || (size && !data)) return kDropE_OUTOFMEMORY;
  formats_.push_back(format);
  blocks_.emplace_back(data, data + size);
  return kDropS_OK;
}

std::vector<LFormatEtc> LDataObject::EnumFormats() const { return formats_; }

uint32_t DropEffectFromKeys(uint32_t keys, uint32_t allowed) {
  const bool ctrl = keys & MK_CONTROL, shift = keys & MK_SHIFT;
  if (ctrl && shift) return DROPEFFECT_NONE;  // links are never offered
  if (ctrl) return (allowed & DROPEFFECT_COPY) ? DROPEFFECT_COPY : DROPEFFECT_NONE;
  if (shift) return (allowed & DROPEFFECT_MOVE) ? DROPEFFECT_MOVE : DROPEFFECT_NONE;
  // Without a modifier the whole mask comes back, so copy and move allowed together (1 | 2) give 3
  // and not a single choice.
  return allowed;
}

// Wraps raw bytes in the type the clients' callbacks receive: a path list for CF_HDROP, whose
// bytes are read as a URI list, else a plain block. Null means the data is over the limit, and
// callers have to test for it.
std::unique_ptr<LDroppedData> ConvertDroppedData(uint32_t format, const std::vector<uint8_t>& bytes) {
  if (bytes.size() > kDropDataLimit) return nullptr;
  if (format == CF_HDROP) {
    auto files = std::make_unique<LDroppedFiles>();
    files->paths = FilesFromUriList(bytes.data(), bytes.size());
    return files;
  }
  auto block = std::make_unique<LDroppedBlock>();
  block->bytes = bytes;
  return block;
}

// Without this the map would keep a pointer to a destroyed client, and the next drag over the
// window would call it.
LDropTargetClient::~LDropTargetClient() { Revoke(); }

bool LDropTargetClient::RegisterOnItem(LWindowBase* window, int32_t controlId) {
  if (!window || !window->hwnd) return false;
  const PlatformWindow item = PlatformGetDlgItem(window->hwnd, controlId);
  // Tested before Revoke, so a refused call leaves the earlier registration in place. The client's
  // own entry counts too: registering again on the same control returns false and changes nothing.
  if (!item || Targets().count(item)) return false;
  Revoke();
  Targets()[item] = this;
  // window_ is the dialog while registered_ is the control; hit testing, enabling and client
  // coordinates all go by registered_.
  window_ = window;
  registered_ = item;
  return true;
}

bool LDropTargetClient::Register(LWindowBase* window) {
  if (!window || !window->hwnd || Targets().count(window->hwnd)) return false;
  Revoke();
  Targets()[window->hwnd] = this;
  window_ = window;
  registered_ = window->hwnd;
  return true;
}

// Erases the map entry only if it still points to this client. Calling it again, or without a
// registration, just resets the fields.
void LDropTargetClient::Revoke() {
  if (registered_) {
    auto it = Targets().find(registered_);
    if (it != Targets().end() && it->second == this) Targets().erase(it);
  }
  registered_ = 0;
  window_ = nullptr;
  formatAccepted_ = false;
}

// The order in which the source offers its formats decides, not a preference of the client. 0
// stands for none.
uint32_t LDropTargetClient::FirstAcceptedFormat(const LDataObject* data) {
  if (!data) return 0;
  for (const LFormatEtc& f : data->EnumFormats()) {
    if (AcceptsFormat(f.format)) return f.format;
  }
  return 0;
}

// The top-level window is asked as well, because a modal dialog disables its owner's frame while
// the controls inside still report themselves enabled.
bool LDropTargetClient::Enabled() const {
  return registered_ && PlatformIsWindowEnabled(registered_) &&
         PlatformIsWindowEnabled(PlatformGetAncestor(registered_, GA_ROOT));
}

LPoint LDropTargetClient::ToClient(LPoint screen) const {
  LPoint p = screen;
  PlatformScreenToClient(registered_, &p);
  return p;
}

// On entry effect holds what the source allows, on return what this target would do. An
// unregistered client returns an error and leaves it untouched.
int32_t LDropTargetClient::DragEnter(const LDataObject* data, uint32_t keys, LPoint screen, uint32_t* effect) {
  if (!registered_) return kDropE_UNEXPECTED;
  const uint32_t allowed = effect ? *effect : DROPEFFECT_NONE;
  const uint32_t format = FirstAcceptedFormat(data);
  // Records only that the format suits. A refusal by the position or data checks below does not
  // clear it, so DragOver can still offer an effect once the pointer reaches a better spot.
  formatAccepted_ = format != 0;
  uint32_t result = formatAccepted_ ? DropEffectFromKeys(keys, allowed) : DROPEFFECT_NONE;
  if (formatAccepted_) {
    std::vector<uint8_t> bytes;
    LFormatEtc request;
    request.format = format;
    data->GetData(&request, &bytes);
    std::unique_ptr<LDroppedData> converted = ConvertDroppedData(format, bytes);
    const LPoint client = ToClient(screen);
    // The order matters: converted must be known to exist before CanDropData gets the pointer. The
    // object dies at the end of this block, so a client must not keep it.
    if (!Enabled() || !converted || !CanDropAt(client) || !CanDropData(format, converted.get(), client))
      result = DROPEFFECT_NONE;
  }
  if (effect) *effect = result;
  return kDropS_OK;
}

// No data is passed here, so the format verdict comes from the preceding DragEnter, and only
// position, keys and enabled state are judged anew.
int32_t LDropTargetClient::DragOver(uint32_t keys, LPoint screen, uint32_t* effect) {
  if (!registered_) return kDropE_UNEXPECTED;
  const uint32_t allowed = effect ? *effect : DROPEFFECT_NONE;
  uint32_t result = formatAccepted_ ? DropEffectFromKeys(keys, allowed) : DROPEFFECT_NONE;
  if (!Enabled() || !CanDropOver(ToClient(screen))) result = DROPEFFECT_NONE;
  if (effect) *effect = result;
  return kDropS_OK;
}

int32_t LDropTargetClient::DragLeave() {
  formatAccepted_ = false;
  OnDragLeave();
  return kDropS_OK;
}

// Chooses the format again from the data delivered instead of trusting formatAccepted_. The
// CanDrop checks are not repeated, so OnDrop must cope with any position. Anything refused before
// the data is read returns kDropE_FAIL.
int32_t LDropTargetClient::Drop(const LDataObject* data, uint32_t keys, LPoint screen, uint32_t* effect) {
  const uint32_t allowed = effect ? *effect : DROPEFFECT_NONE;
  const uint32_t format = FirstAcceptedFormat(data);
  int32_t answer = kDropE_FAIL;
  if (format && DropEffectFromKeys(keys, allowed) != DROPEFFECT_NONE && Enabled()) {
    std::vector<uint8_t> bytes;
    LFormatEtc request;
    request.format = format;
    answer = data->GetData(&request, &bytes);
    if (answer == kDropS_OK) {
      std::unique_ptr<LDroppedData> converted = ConvertDroppedData(format, bytes);
      if (converted) {
        OnDrop(format, converted.get(), ToClient(screen));
      } else {
        answer = kDropE_FAIL;
      }
    }
  }
  // Success is told by the return value alone. RunDragLoop passes this none on, so its result does
  // not tell a finished drop from a cancelled one.
  if (effect) *effect = DROPEFFECT_NONE;
  formatAccepted_ = false;
  return answer;
}

// The nearest registered window wins, so a control's client takes precedence over that of the
// dialog around it.
LDropTargetClient* FindDropTarget(PlatformWindow window) {
  for (PlatformWindow w = window; w; w = PlatformGetParent(w)) {
    auto it = Targets().find(w);
    if (it != Targets().end()) return it->second;
    // The parent of a top-level popup can be its owner; without this stop, a drag over a dialog
    // could land on the window behind it.
    if (PlatformGetAncestor(w, GA_ROOT) == w) break;
  }
  return nullptr;
}

// Blocks in its own message loop until the button is released, Escape is pressed, the capture is
// lost or the program quits.
uint32_t RunDragLoop(const LDataObject* data, uint32_t allowed) {
  if (!data) return DROPEFFECT_NONE;
  // The capture goes to whichever window holds it now (the source's), else
  // the active window: mouse input then comes here wherever the pointer is.
  PlatformWindow holder = PlatformGetCapture();
  if (!holder) holder = PlatformGetActiveWindow();
  if (!holder) return DROPEFFECT_NONE;
  PlatformSetCapture(holder);
  LDropTargetClient* over = nullptr;
  uint32_t effect = DROPEFFECT_NONE;
  uint32_t performed = DROPEFFECT_NONE;
  auto keysNow = [] {
    // The left button is taken as held while the loop runs; the release case masks it out. A
    // negative key state means the key is down.
    uint32_t keys = MK_LBUTTON;
    if (PlatformGetKeyState(VK_CONTROL) < 0) keys |= MK_CONTROL;
    if (PlatformGetKeyState(VK_SHIFT) < 0) keys |= MK_SHIFT;
    return keys;
  };
  // Keeps over and effect in step with the pointer: a change of target sends leave to the old one
  // before enter to the new one, and staying on the same one sends over.
  auto follow = [&](LPoint screen, uint32_t keys) {
    LDropTargetClient* target = FindDropTarget(PlatformWindowFromPoint(screen));
    if (target != over) {
      if (over) over->DragLeave();
      over = target;
      effect = allowed;
      if (over) over->DragEnter(data, keys, screen, &effect);
    } else if (over) {
      // Reset before each call because the target overwrites it: after an answer of none, the next
      // call would otherwise start with nothing allowed.
      effect = allowed;
      over->DragOver(keys, screen, &effect);
    }
    if (!over) effect = DROPEFFECT_NONE;
  };
  bool running = true;
  while (running) {
    LWindowMessage m;
    if (!PlatformGetWindowMessage(&m)) {
      PlatformPostQuitMessage(static_cast<int32_t>(m.wparam));  // for the caller's loop
      break;
    }
    LPoint screen{};
    PlatformGetCursorPos(&screen);
    switch (m.message) {
      case WM_MOUSEMOVE:
        follow(screen, keysNow());
        break;
      case WM_LBUTTONUP:
        // Brings the target and effect up to the release point and the current keys, since the
        // last mouse move may lie elsewhere. A target that now refuses gets DragLeave instead of
        // Drop.
        follow(screen, keysNow() & ~MK_LBUTTON);
        if (over && effect != DROPEFFECT_NONE) {
          uint32_t dropped = allowed;
          over->Drop(data, keysNow() & ~MK_LBUTTON, screen, &dropped);
          performed = dropped;
        } else if (over) {
          over->DragLeave();
        }
        over = nullptr;
        running = false;
        break;
      case WM_KEYDOWN:
      case WM_KEYUP:
        if (m.message == WM_KEYDOWN && m.wparam == VK_ESCAPE) {
          if (over) over->DragLeave();
          over = nullptr;
          running = false;
        } else {
          PlatformTranslateMessage(m);
          // Pressing or releasing Ctrl or Shift changes the effect without a mouse move, so the
          // target is asked again.
          follow(screen, keysNow());
        }
        break;
      case WM_CAPTURECHANGED:
        // Another window has taken the capture and the button release may no longer arrive here,
        // so the drag ends as cancelled.
        if (m.window == holder) {
          if (over) over->DragLeave();
          over = nullptr;
          running = false;
        }
        break;
      default:
        // Painting, timers and the like go on during the drag, so window code can run between two
        // steps of this loop.
        PlatformDispatchWindowMessage(m);
        break;
    }
  }
  // After a lost capture it belongs to someone else and must not be released here.
  if (PlatformGetCapture() == holder) PlatformReleaseCapture();
  return performed;
}

// Returns only when the drag is over. Just a move is offered, so in our own windows holding Ctrl
// asks for a copy that is not allowed and gives none.
uint32_t LDragSourceClient::StartDrag(uint32_t format, const uint8_t* data, size_t size, const LImageBuffer* image) {
  if (!data || size == 0 || format == 0 || !image || !image->IsValid()) return DROPEFFECT_NONE;
  LDataObject object;
  LFormatEtc f;
  f.format = format;
  if (object.SetData(f, data, size) != kDropS_OK) return DROPEFFECT_NONE;
  // Set around the nested loop, so code run by dispatched messages can tell that a drag is going
  // on.
  dragging = true;
  // On the X display the drag also reaches other programs (files and text
  // only); elsewhere it runs among our own windows.
  const uint32_t effect = PlatformX11DisplayOpen()
                              ? PlatformX11DoDragDrop({{format, std::vector<uint8_t>(data, data + size)}},
                                                      DROPEFFECT_MOVE, nullptr, nullptr)
                              : RunDragLoop(&object, DROPEFFECT_MOVE);
  dragging = false;
  // Comes after the flag is cleared, and also for a cancelled drag, but not when the arguments
  // were refused above.
  OnDragEnd();
  return effect;
}

namespace {

int64_t DropFilesHandler(LWindowBase*, LMessageArgs* args, LMessageHandlerData* data) {
  // The message carries ownership of the list, so it is freed here even when there is no sink. The
  // sink must copy paths it wants to keep.
  std::unique_ptr<LDroppedFiles> files(reinterpret_cast<LDroppedFiles*>(args->wparam));
  auto* sink = reinterpret_cast<LDroppedFilesSink*>(data->key);
  if (files && sink) sink->OnDropFiles(files->paths);
  return 1;
}

}  // namespace

void AcceptDroppedFiles(LDroppedFilesSink* sink, LWindowBase* window) {
  if (!window) return;
  if (window->hwnd) ++FileDropWindows()[window->hwnd];
  // The sink pointer serves as the handler's key: DropFilesHandler reads it back from there, and
  // removal finds the handler by it. The sink therefore has to outlive the registration.
  window->AddMessageHandler(WM_DROPFILES, &DropFilesHandler, reinterpret_cast<uint64_t>(sink), 0, 0);
}

void StopAcceptingDroppedFiles(LDroppedFilesSink* sink, LWindowBase* window) {
  if (!window) return;
  auto it = FileDropWindows().find(window->hwnd);
  if (it != FileDropWindows().end() && --it->second <= 0) FileDropWindows().erase(it);
  if (sink) {
    window->RemoveMessageHandlerWithKey(WM_DROPFILES, &DropFilesHandler, reinterpret_cast<uint64_t>(sink));
  } else {
    window->RemoveMessageHandler(WM_DROPFILES, &DropFilesHandler);
  }
}

namespace {

// The drag from another program now over one of our windows.
struct LExternalDrag {
  LDropTargetClient* target = nullptr;
  PlatformWindow fileWindow = 0;  // a window taking WM_DROPFILES instead
  LDataObject offered;            // the offered formats, without data yet
  // What the other program should deliver, 0 when nothing under the pointer takes the drag.
  // ExternalDrop compares the delivered format with it.
  uint32_t format = 0;
};

LExternalDrag& Drag() {
  static LExternalDrag drag;
  return drag;
}

PlatformWindow FileDropWindowAt(PlatformWindow window) {
  for (PlatformWindow w = window; w; w = PlatformGetParent(w)) {
    if (FileDropWindows().count(w)) return w;
    if (PlatformGetAncestor(w, GA_ROOT) == w) break;
  }
  return 0;
}

// Frees the list that ExternalDrop posts in wparam. DropFilesHandler takes over the same pointer,
// so only one of the two may run for a message.
void DropDroppedFiles(const LPlatformMessage& message) { delete reinterpret_cast<LDroppedFiles*>(message.wparam); }

uint32_t ExternalOver(PlatformWindow, LPoint screen, uint32_t keys, uint32_t allowed);

// Starts from a fresh record, notes the offered formats with empty blocks and lets ExternalOver
// find the taker. Returns the format wanted, or 0; the effect is not reported from here.
uint32_t ExternalEnter(PlatformWindow window, const uint32_t* formats, int32_t count, LPoint screen, uint32_t keys,
                       uint32_t allowed) {
  LExternalDrag& d = Drag();
  d = LExternalDrag();
  for (int32_t i = 0; i < count; ++i) {
    LFormatEtc f;
    f.format = formats[i];
    d.offered.SetData(f, nullptr, 0);
  }
  // The record has no target yet, so any client under the pointer counts as new and gets its
  // DragEnter.
  ExternalOver(window, screen, keys, allowed);
  return d.format;
}

uint32_t ExternalOver(PlatformWindow, LPoint screen, uint32_t keys, uint32_t allowed) {
  LExternalDrag& d = Drag();
  const PlatformWindow under = PlatformWindowFromPoint(screen);
  LDropTargetClient* target = FindDropTarget(under);
  if (target != d.target) {
    if (d.target) d.target->DragLeave();
    d.target = target;
    // The old choice belonged to the previous target. When the new target is null, control falls
    // through to the search for a file window below.
    d.format = 0;
    if (target) {
      // The same first match as in FirstAcceptedFormat, so the format requested from the other
      // program is the one DragEnter judges.
      for (const LFormatEtc& f : d.offered.EnumFormats()) {
        if (target->AcceptsFormat(f.format)) {
          d.format = f.format;
          break;
        }
      }
      // The data comes with the drop: the checks on entry see it empty.
      uint32_t effect = allowed;
      target->DragEnter(&d.offered, keys, screen, &effect);
      return d.format ? effect : DROPEFFECT_NONE;
    }
  }
  d.fileWindow = 0;
  // Reached only without a client, so a registered target anywhere up the parent chain takes
  // precedence over a window accepting WM_DROPFILES.
  if (!d.target) {
    // Shell file drops: files only, always copied.
    d.fileWindow = FileDropWindowAt(under);
    LFormatEtc files;
    files.format = CF_HDROP;
    const bool hasFiles = d.offered.QueryGetData(&files) == kDropS_OK;
    d.format = d.fileWindow && hasFiles ? CF_HDROP : 0;
    return d.format && PlatformIsWindowEnabled(d.fileWindow) && (allowed & DROPEFFECT_COPY) ? DROPEFFECT_COPY
                                                                                           : DROPEFFECT_NONE;
  }
  // The data comes with the drop: the target's checks on entry run without it.
  uint32_t effect = allowed;
  d.target->DragOver(keys, screen, &effect);
  return d.format ? effect : DROPEFFECT_NONE;
}

void ExternalLeave(PlatformWindow) {
  LExternalDrag& d = Drag();
  if (d.target) d.target->DragLeave();
  d = LExternalDrag();
}

uint32_t ExternalDrop(PlatformWindow window, uint32_t format, const uint8_t* data, size_t size, LPoint screen,
                      uint32_t keys, uint32_t allowed) {
  // Settles target, file window and format for the release point, which may differ from the last
  // reported position; a new target gets its DragEnter before the Drop.
  ExternalOver(window, screen, keys, allowed);
  LExternalDrag& d = Drag();
  uint32_t performed = DROPEFFECT_NONE;
  if (d.target && format == d.format) {
    LDataObject object;
    LFormatEtc f;
    f.format = format;
    object.SetData(f, data, size);
    uint32_t effect = allowed;
    // Our targets answer none to their sources; the program that dragged
    // learns the copy or move we did.
    const uint32_t chosen = DropEffectFromKeys(keys, allowed);
    if (d.target->Drop(&object, keys, screen, &effect) == kDropS_OK) performed = chosen;
  } else if (d.fileWindow && format == CF_HDROP && PlatformIsWindowEnabled(d.fileWindow)) {
    auto* files = new LDroppedFiles;
    files->paths = FilesFromUriList(data, size);
    // Posted, so the window handles the files later: copy is reported as soon as the message is
    // queued, not when the sink has run.
    if (PlatformPostWindowMessageOwned(d.fileWindow, WM_DROPFILES, reinterpret_cast<uint64_t>(files), 0,
                                       &DropDroppedFiles)) {
      performed = DROPEFFECT_COPY;
    }
  } else if (d.target) {
    // The delivered format is not the agreed one. The target has been entered, so it still needs
    // its leave to drop any feedback.
    d.target->DragLeave();
  }
  // Forgets the target and formats, so no client pointer is kept beyond the drag.
  d = LExternalDrag();
  return performed;
}

const LExternalDropSink kExternalSink = {&ExternalEnter, &ExternalOver, &ExternalLeave, &ExternalDrop};

}  // namespace

// Call this once drops from other programs should be taken. The sink is handed over by address and
// lives as long as the program.
void RegisterExternalDrops() { PlatformSetExternalDropSink(&kExternalSink); }
