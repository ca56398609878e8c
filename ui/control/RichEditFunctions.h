// The rich text edit's message face: dialogs speak to the rich text editor
// (LTextEdit over LTextLayout) with the edit-stream messages of rich edit
// controls (RTF or text in and out through a callback), paste special,
// picture insertion and the event mask; and the stream callbacks and small
// functions built on them.
#pragma once

#include <cstdint>
#include <string>

#include "base/text/Strings.h"

class LDrawContext;
#include "ui/control/TextEdit.h"
#include "ui/text/TextLayout.h"

inline constexpr uint32_t EM_GETEVENTMASK = 0x043B;
inline constexpr uint32_t EM_PASTESPECIAL = 0x0440;
inline constexpr uint32_t EM_SETEVENTMASK = 0x0445;
inline constexpr uint32_t EM_STREAMIN = 0x0449;
inline constexpr uint32_t EM_STREAMOUT = 0x044A;
inline constexpr uint32_t EM_GETTEXTLENGTHEX = 0x045F;
inline constexpr uint32_t EM_INSERTIMAGE = 0x053A;

inline constexpr uint32_t SF_TEXT = 0x0001;
inline constexpr uint32_t SF_RTF = 0x0002;
inline constexpr uint32_t SF_UNICODE = 0x0010;
inline constexpr uint32_t SFF_SELECTION = 0x8000;

// The class name dialogs create rich edits with.
inline constexpr const char16_t* kRichEditClassName = u"RICHEDIT50W";
// Streamed-in documents stop here.
inline constexpr uint64_t kRichEditStreamLimit = 64ull << 20;
// Pictures larger than this in either direction are refused.
inline constexpr int32_t kRichEditPictureMaxSide = 16384;
inline constexpr int64_t kRichEditPictureMaxPixels = 64ll << 20;

// 0 to go on; the callback reports the bytes it moved in done.
using LEditStreamCallback = uint32_t (*)(uint64_t cookie, uint8_t* buffer, int32_t count, int32_t* done);
struct LEditStream {
  uint64_t cookie = 0;
  uint32_t error = 0;
  LEditStreamCallback callback = nullptr;
};

// EM_STREAMIN from memory: the cookie is an LMemoryStreamCookie.
struct LMemoryStreamCookie {
  const uint8_t* data = nullptr;
  uint64_t size = 0;
  uint64_t position = 0;
};
// Hands over the data only, never a byte past its end.
uint32_t MemoryEditStreamCallback(uint64_t cookie, uint8_t* buffer, int32_t count, int32_t* done);
// EM_STREAMOUT of SF_TEXT | SF_UNICODE into an LStringW (the cookie).
uint32_t WideStreamOutCallback(uint64_t cookie, uint8_t* buffer, int32_t count, int32_t* done);
// EM_STREAMOUT of SF_RTF into an LStringA (the cookie).
uint32_t NarrowStreamOutCallback(uint64_t cookie, uint8_t* buffer, int32_t count, int32_t* done);

// EM_INSERTIMAGE's lparam: sizes in HIMETRIC, the picture by path.
struct LRichEditImage {
  int32_t width = 0, height = 0;
  int32_t ascent = 0;
  int32_t type = 0;
  const char16_t* altText = nullptr;
  const char16_t* path = nullptr;
};

// The rich text editor answering rich edit messages.
class LRichEditAdapter {
 public:
  LRichEditAdapter() : edit(&layout) {}
  int64_t Message(uint32_t message, uint64_t wparam, int64_t lparam);

  LTextLayout layout;
  LTextEdit edit;
  uint32_t eventMask = 0;
  std::u16string prompt;  // shown while the text is empty
};

inline constexpr const char16_t* kRichEditPrompt = u"Click to edit text";
// The rich edit shows "Click to edit text" while empty.
void SetRichEditPrompt(LRichEditAdapter& richEdit);
// While the text is empty and a prompt is set: fills the box with the
// window colour and draws the prompt centred and wrapped in grey text;
// false (nothing drawn) otherwise.
bool PaintRichEditPrompt(LRichEditAdapter& richEdit, LDrawContext& context, int32_t x, int32_t y, int32_t w,
                         int32_t h);

// The document as RTF (EM_STREAMOUT of SF_RTF).
LStringA GetRichEditRtf(LRichEditAdapter& richEdit);
// Pastes RTF when the clipboard holds it, else its text.
void PasteRichText(LRichEditAdapter& richEdit);
// Inserts the picture at the caret. Its size comes from the file's header
// (no whole decode just to learn it); pictures past the caps, files that do
// not read and empty paths give false.
bool InsertRichEditImage(LRichEditAdapter& richEdit, const char16_t* path);
// Pixels to HIMETRIC at the dpi, rounded.
int32_t PixelsToHimetric(int32_t pixels, int32_t dpi);
