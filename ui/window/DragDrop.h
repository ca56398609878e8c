// Drag and drop between windows: drop targets a window or control
// registers (formats, effects by keys, enter / over / leave / drop), a data
// object holding blocks by format, drag sources that start a drag of one
// block, and the classic dropped-files message. Drags between our own
// windows run in-process (a loop that follows the mouse with the capture);
// drags from other programs arrive through the platform's external drops
// (XDND on X11). UI thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/ExternalDrop.h"
#include "platform/Window.h"
#include "ui/window/DroppedFiles.h"

class LWindowBase;
struct LImageBuffer;

// Answers of the data object and the drop target.
inline constexpr int32_t kDropS_OK = 0;
inline constexpr int32_t kDropE_FAIL = static_cast<int32_t>(0x80004005);
inline constexpr int32_t kDropE_UNEXPECTED = static_cast<int32_t>(0x8000FFFF);
inline constexpr int32_t kDropE_INVALIDARG = static_cast<int32_t>(0x80070057);
inline constexpr int32_t kDropE_NOTIMPL = static_cast<int32_t>(0x80004001);
inline constexpr int32_t kDropE_OUTOFMEMORY = static_cast<int32_t>(0x8007000E);
inline constexpr int32_t kDV_E_FORMATETC = static_cast<int32_t>(0x80040064);
inline constexpr int32_t kDV_E_TYMED = static_cast<int32_t>(0x80040069);
inline constexpr int32_t kDV_E_CLIPFORMAT = static_cast<int32_t>(0x8004006A);
inline constexpr int32_t kDV_E_DVASPECT = static_cast<int32_t>(0x8004006B);
inline constexpr int32_t kDATA_S_SAMEFORMATETC = 0x00040130;
inline constexpr int32_t kOLE_E_ADVISENOTSUPPORTED = static_cast<int32_t>(0x80040003);

inline constexpr uint32_t kDvAspectContent = 1;
inline constexpr uint32_t kTymedHGlobal = 1;

// One requested or stored format.
struct LFormatEtc {
  uint32_t format = 0;
  uint32_t aspect = kDvAspectContent;
  int32_t lindex = -1;
  uint32_t tymed = kTymedHGlobal;
};

// Blocks by format; what a drag carries.
class LDataObject {
 public:
  // Copies the block out (E_INVALIDARG for null arguments, DV_E_FORMATETC
  // when nothing matches).
  int32_t GetData(const LFormatEtc* request, std::vector<uint8_t>* out) const;
  int32_t QueryGetData(const LFormatEtc* request) const;
  int32_t GetCanonicalFormatEtc() const { return kDATA_S_SAMEFORMATETC; }
  // Adds the block under the format (E_OUTOFMEMORY when it cannot be kept).
  int32_t SetData(const LFormatEtc& format, const uint8_t* data, size_t size);
  // The stored formats in order.
  std::vector<LFormatEtc> EnumFormats() const;
  int32_t DAdvise() const { return kOLE_E_ADVISENOTSUPPORTED; }

 private:
  std::vector<LFormatEtc> formats_;
  std::vector<std::vector<uint8_t>> blocks_;
};

// What a drop hands its owner.
class LDroppedData {
 public:
  virtual ~LDroppedData() = default;
};
// CF_HDROP: the paths, sorted by name ignoring case.
class LDroppedFiles final : public LDroppedData {
 public:
  std::vector<std::u16string> paths;
};
// Any other format: the bytes.
class LDroppedBlock final : public LDroppedData {
 public:
  std::vector<uint8_t> bytes;
};

// The effect a drag reports from the keys held (MK_ bits) and the effects
// the source allows: Ctrl copies, Shift moves, both show no-drop, neither
// keeps the source's effects.
uint32_t DropEffectFromKeys(uint32_t keys, uint32_t allowed);

// The dropped data of a block in a format (null for a block over the limit).
std::unique_ptr<LDroppedData> ConvertDroppedData(uint32_t format, const std::vector<uint8_t>& bytes);

class LDropTargetClient {
 public:
  virtual ~LDropTargetClient();
  void SetTag(int32_t value) { tag = value; }
  // Registers on a control of the window, or on the window itself; false
  // when the window does not exist or already has a target.
  bool RegisterOnItem(LWindowBase* window, int32_t controlId);
  bool Register(LWindowBase* window);
  void Revoke();

  // The owner says which formats it takes.
  virtual bool AcceptsFormat(uint32_t format) = 0;
  virtual bool CanDropAt(LPoint client) { return (void)client, true; }
  virtual bool CanDropData(uint32_t format, const LDroppedData* data, LPoint client) {
    return (void)format, (void)data, (void)client, true;
  }
  virtual bool CanDropOver(LPoint client) { return (void)client, true; }
  virtual void OnDragLeave() {}
  virtual void OnDrop(uint32_t format, const LDroppedData* data, LPoint client) {
    (void)format, (void)data, (void)client;
  }

  // The drag events (points on the screen, keys the MK_ bits); each answers
  // kDropS_OK or an error and updates *effect.
  int32_t DragEnter(const LDataObject* data, uint32_t keys, LPoint screen, uint32_t* effect);
  int32_t DragOver(uint32_t keys, LPoint screen, uint32_t* effect);
  int32_t DragLeave();
  // The effect given back is always none, so a source never deletes what
  // was dropped here.
  int32_t Drop(const LDataObject* data, uint32_t keys, LPoint screen, uint32_t* effect);

  PlatformWindow Window() const { return registered_; }

  int32_t tag = 0;

 private:
  uint32_t FirstAcceptedFormat(const LDataObject* data);
  bool Enabled() const;
  LPoint ToClient(LPoint screen) const;

  bool formatAccepted_ = false;
  LWindowBase* window_ = nullptr;
  PlatformWindow registered_ = 0;
};

// The target registered on the window or its nearest ancestor; null when
// none.
LDropTargetClient* FindDropTarget(PlatformWindow window);

class LDragSourceClient {
 public:
  virtual ~LDragSourceClient() = default;
  void SetContext(void* value) { context = value; }
  void ClearContext() { context = nullptr; }
  // Drags one block (move is the only effect offered); nothing starts for
  // null data, a size of 0, format 0 or an empty drag image. The effect the
  // target performed (always none for our own targets).
  uint32_t StartDrag(uint32_t format, const uint8_t* data, size_t size, const LImageBuffer* image);
  virtual void OnDragEnd() {}
  virtual bool UseDefaultCursors(uint32_t effect) { return (void)effect, false; }

  void* context = nullptr;
  bool dragging = false;  // set while a drag runs
};

// Runs the in-process drag loop over our own windows with the data object:
// the capture follows the mouse, Esc cancels, releasing the left button
// drops. The effect performed.
uint32_t RunDragLoop(const LDataObject* data, uint32_t allowed);

// Shell file drops (WM_DROPFILES): the sink hears each drop's files.
class LDroppedFilesSink {
 public:
  virtual ~LDroppedFilesSink() = default;
  virtual void OnDropFiles(const std::vector<std::u16string>& paths) = 0;
};
inline constexpr uint32_t WM_DROPFILES = 0x0233;
// Accepting windows get WM_DROPFILES with wparam a heap LDroppedFiles the
// handler takes over; the handler hands the paths to the sink.
void AcceptDroppedFiles(LDroppedFilesSink* sink, LWindowBase* window);
void StopAcceptingDroppedFiles(LDroppedFilesSink* sink, LWindowBase* window);

// Registers the window layer's handling of drops from other programs.
void RegisterExternalDrops();
