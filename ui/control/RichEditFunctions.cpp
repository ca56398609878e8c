/*
 * Answers rich edit messages on top of the text layout and its editor, and builds the dialogs'
 * small functions on that. Control enters through Message: stream-in gathers the callback's bytes
 * into one string before the layout is touched, and stream-out hands finished text or RTF to the
 * callback in pieces. The ready-made callbacks reach their target through the cookie, so that
 * target must outlive the Message call. Picture insertion checks the size from the file's header
 * first and leaves the decoding to the message.
 */
#include "ui/control/RichEditFunctions.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "base/threads/SilentProgressSink.h"
#include "frame/ImageBuffer.h"
#include "image/still/StillImageFront.h"
#include "platform/Dialog.h"
#include "platform/SystemMetrics.h"
#include "platform/WindowConstants.h"
#include "platform/gdi/Gdi.h"
#include "ui/draw/DrawContext.h"
#include "project/clips/RichText.h"
#include "text/RtfReader.h"
#include "text/RtfWriter.h"

namespace {

constexpr int32_t kChunk = 4096;
constexpr int32_t kScreenDpi = 96;

// Reads the stream whole (up to the limit); false when the callback failed.
bool ReadStream(LEditStream& stream, std::string* out) {
  uint8_t chunk[kChunk];
  // Reaching the limit ends the read as a success, so a longer stream is cut there and not
  // refused.
  while (out->size() < kRichEditStreamLimit) {
    int32_t done = 0;
    stream.error = stream.callback(stream.cookie, chunk, kChunk, &done);
    if (stream.error) return false;
    // The callback marks the end of its data by returning 0 with nothing moved.
    if (done <= 0) break;
    // The reported count is capped at the chunk's size, so an overstated one cannot read past the
    // array.
    out->append(reinterpret_cast<const char*>(chunk), static_cast<size_t>(std::min(done, kChunk)));
  }
  return true;
}

// Offers at most kChunk bytes at a time and advances by what the callback reports, so a partly
// taken piece is offered again from where it stopped. When each piece is taken whole, 10000 bytes
// go out as 4096, 4096 and 1808.
void WriteStream(LEditStream& stream, const uint8_t* data, size_t size) {
  size_t at = 0;
  while (at < size) {
    int32_t done = 0;
    auto count = static_cast<int32_t>(std::min<size_t>(kChunk, size - at));
    // The callback's buffer is writable, so it gets a copy and cannot change the document's own
    // text.
    std::unique_ptr<uint8_t[]> chunk(new uint8_t[static_cast<size_t>(count)]);
    std::memcpy(chunk.get(), data + at, static_cast<size_t>(count));
    stream.error = stream.callback(stream.cookie, chunk.get(), count, &done);
    // The error stays in the stream for the caller. No progress also ends the loop, which would
    // otherwise offer the same piece forever.
    if (stream.error || done <= 0) return;
    at += static_cast<size_t>(done);
  }
}

}  // namespace

uint32_t MemoryEditStreamCallback(uint64_t cookie, uint8_t* buffer, int32_t count, int32_t* done) {
  auto* memory = reinterpret_cast<LMemoryStreamCookie*>(cookie);
  uint64_t n = 0;
  // Testing the position first keeps the subtraction below from wrapping. In the other cases n
  // stays 0, which ReadStream takes as the end.
  if (memory && buffer && count > 0 && memory->position < memory->size)
    n = std::min<uint64_t>(memory->size - memory->position, static_cast<uint64_t>(count));
  if (n) std::memcpy(buffer, memory->data + memory->position, n);
  if (memory) memory->position += n;
  if (done) *done = static_cast<int32_t>(n);
  return 0;
}

uint32_t WideStreamOutCallback(uint64_t cookie, uint8_t* buffer, int32_t count, int32_t* done) {
  auto* out = reinterpret_cast<LStringW*>(cookie);
  if (out && buffer && count >= 2) {
    char16_t first = 0;
    std::memcpy(&first, buffer, 2);
    if (first) {
      // The bytes are copied into a char16_t string because the buffer need not be aligned for
      // reading wider characters in place.
      std::u16string chars(static_cast<size_t>(count / 2), u'\0');
      std::memcpy(chars.data(), buffer, chars.size() * 2);
      out->AppendN(chars.data(), chars.size());
      out->Terminate();
    }
  }
  if (done) *done = count;
  return 0;
}

uint32_t NarrowStreamOutCallback(uint64_t cookie, uint8_t* buffer, int32_t count, int32_t* done) {
  auto* out = reinterpret_cast<LStringA*>(cookie);
  if (out && buffer && count > 0) {
    // A zero last byte counts as a terminator and is left out: the three bytes 'a', 'b', 0 add two
    // characters.
    out->AppendN(reinterpret_cast<const char*>(buffer), static_cast<uint64_t>(buffer[count - 1] ? count : count - 1));
    out->Terminate();
  }
  if (done) *done = count;
  return 0;
}

// Adding half the dpi before the division rounds a non-negative size to the nearest unit: 100
// pixels at 96 dpi give 254048 / 96 = 2646. The 64-bit product cannot overflow, and a dpi of 0 or
// less becomes 1 to avoid dividing by zero.
int32_t PixelsToHimetric(int32_t pixels, int32_t dpi) {
  if (dpi <= 0) dpi = 1;
  return static_cast<int32_t>((int64_t{pixels} * 2540 + dpi / 2) / dpi);
}

int64_t LRichEditAdapter::Message(uint32_t message, uint64_t wparam, int64_t lparam) {
  // Taken before any edit, so the cases that replace everything pass the old length as the range
  // to remove.
  const auto length = static_cast<int64_t>(layout.Length());
  switch (message) {
    case EM_SETEVENTMASK: {
      const uint32_t old = eventMask;
      eventMask = static_cast<uint32_t>(lparam);
      return old;
    }
    case EM_GETEVENTMASK:
      return eventMask;
    case EM_GETTEXTLENGTHEX:
    case WM_GETTEXTLENGTH:
      return length;
    case WM_GETTEXT: {
      auto* out = reinterpret_cast<char16_t*>(lparam);
      if (!out || wparam == 0) return 0;
      // wparam counts the terminator's place too: with room for 4, a text of 10 characters gives 3
      // and the zero.
      const auto n = static_cast<size_t>(std::min<uint64_t>(static_cast<uint64_t>(length), wparam - 1));
      std::copy(layout.Text(), layout.Text() + n, out);
      out[n] = 0;
      return static_cast<int64_t>(n);
    }
    case WM_SETTEXT: {
      const auto* text = reinterpret_cast<const char16_t*>(lparam);
      const auto n = text ? static_cast<int64_t>(std::char_traits<char16_t>::length(text)) : 0;
      layout.ReplaceText(0, length, text ? text : u"", n);
      edit.SetCaret(n);
      return 1;
    }
    case EM_STREAMIN: {
      auto* stream = reinterpret_cast<LEditStream*>(lparam);
      if (!stream || !stream->callback) return 0;
      std::string bytes;
      // The document is untouched until the whole stream has been read, so a failing callback
      // leaves the old text standing.
      if (!ReadStream(*stream, &bytes)) return 0;
      const bool selection = (wparam & SFF_SELECTION) != 0;
      // A negative anchor means no selection, which gives an empty range at the caret. Caret 3
      // with anchor 8 gives start 3 and count 5.
      const int64_t start = selection ? std::min(edit.caret, edit.anchor < 0 ? edit.caret : edit.anchor) : 0;
      const int64_t count = selection ? std::abs((edit.anchor < 0 ? edit.caret : edit.anchor) - edit.caret) : length;
      if (wparam & SF_RTF) {
        LRichText document;
        ReadRtfDocument(bytes.c_str(), &document);
        layout.ReplaceWithRichText(start, count, document);
        edit.SetCaret(start + static_cast<int64_t>(document.text.length));
        return static_cast<int64_t>(document.text.length);
      }
      LStringW text;
      if (wparam & SF_UNICODE) {
        text.AppendN(reinterpret_cast<const char16_t*>(bytes.data()), bytes.size() / 2);
        text.Terminate();
      } else {
        text.SetUtf8(bytes.c_str());
      }
      layout.ReplaceText(start, count, text.c_str(), static_cast<int64_t>(text.length));
      edit.SetCaret(start + static_cast<int64_t>(text.length));
      return static_cast<int64_t>(text.length);
    }
    case EM_STREAMOUT: {
      auto* stream = reinterpret_cast<LEditStream*>(lparam);
      if (!stream || !stream->callback) return 0;
      if (wparam & SF_RTF) {
        LStringA rtf;
        LRtfWriter(layout.document, &rtf).WriteDocument();
        WriteStream(*stream, reinterpret_cast<const uint8_t*>(rtf.c_str()), rtf.length);
        // This is the length produced, not the amount the callback took; a callback's error is
        // found in the stream.
        return static_cast<int64_t>(rtf.length);
      }
      WriteStream(*stream, reinterpret_cast<const uint8_t*>(layout.Text()), static_cast<size_t>(length) * 2);
      return length;
    }
    case EM_PASTESPECIAL:
      edit.Paste();
      return 0;
    case EM_INSERTIMAGE: {
      const auto* image = reinterpret_cast<const LRichEditImage*>(lparam);
      // Success is 0 for this message, so refusals return 1, and InsertRichEditImage tests for
      // that.
      if (!image || !image->path) return 1;
      LImageBuffer picture;
      if (LoadImageFile(picture, image->path, kStillOpenTimeoutMs) <= 0) return 1;
      LRichTextPicture record;
      record.width = picture.width;
      record.height = picture.height;
      // HIMETRIC to twips.
      record.goalWidth = static_cast<int32_t>(int64_t{image->width} * 1440 / 2540);
      // An inch is 2540 HIMETRIC units or 1440 twips; the product is 64-bit and the division drops
      // the fraction.
      record.goalHeight = static_cast<int32_t>(int64_t{image->height} * 1440 / 2540);
      if (!record.SetImage(picture)) return 1;
      // The picture joins the document's own table (pasted documents keep
      // theirs); one blank carries it.
      LRichText& document = layout.document;
      const uint64_t index = document.pictures.used;
      document.SetPicture(index, record);
      // The table must have grown past the new index; otherwise the picture was not stored, and no
      // blank may refer to it.
      if (document.pictures.used <= index) return 1;
      const int64_t at = edit.caret;
      layout.ReplaceText(at, 0, u" ", 1);
      document.AddFormatRun(at, kRunPicture, static_cast<int32_t>(index));
      // Ends the picture's run after its single blank, so the text behind it does not carry the
      // picture. With the caret at 5, the runs start at 5 and 6.
      document.AddFormatRun(at + 1, kRunPicture, -1);
      edit.SetCaret(at + 1);
      return 0;  // S_OK
    }
    default:
      return 0;
  }
}

LStringA GetRichEditRtf(LRichEditAdapter& richEdit) {
  LStringA out;
  out.Reserve(260);
  out.Clear();
  LEditStream stream;
  stream.cookie = reinterpret_cast<uint64_t>(&out);
  stream.callback = &NarrowStreamOutCallback;
  richEdit.Message(EM_STREAMOUT, SF_RTF, reinterpret_cast<int64_t>(&stream));
  out.Terminate();
  return out;
}

void PasteRichText(LRichEditAdapter& richEdit) { richEdit.Message(EM_PASTESPECIAL, 0, 0); }

bool InsertRichEditImage(LRichEditAdapter& richEdit, const char16_t* path) {
  if (!path || !*path) return false;
  int32_t width = 0, height = 0;
  LSilentProgressSink sink;
  if (!GetImageFileSize(sink, path, &width, &height)) return false;
  // The area cap works beside the side cap: 16384 by 4096 is exactly 67108864 pixels and passes,
  // 16384 by 4097 does not. Widening before the product keeps it from overflowing.
  if (width <= 0 || height <= 0 || width > kRichEditPictureMaxSide || height > kRichEditPictureMaxSide ||
      int64_t{width} * height > kRichEditPictureMaxPixels)
    return false;
  std::u16string name = path;
  const size_t slash = name.find_last_of(u"/\\");
  if (slash != std::u16string::npos) name.erase(0, slash + 1);
  if (name.size() > 259) name.resize(259);
  LRichEditImage image;
  image.width = PixelsToHimetric(width, kScreenDpi);
  image.height = PixelsToHimetric(height, kScreenDpi);
  // The image only points at the name and path, so both must stay alive until Message returns.
  image.altText = name.c_str();
  image.path = path;
  return richEdit.Message(EM_INSERTIMAGE, 0, reinterpret_cast<int64_t>(&image)) == 0;
}

void SetRichEditPrompt(LRichEditAdapter& richEdit) { richEdit.prompt = kRichEditPrompt; }

bool PaintRichEditPrompt(LRichEditAdapter& richEdit, LDrawContext& context, int32_t x, int32_t y, int32_t w,
                         int32_t h) {
  if (richEdit.prompt.empty() || richEdit.layout.Length() != 0) return false;
  context.FillRectGdi(PlatformGetSysColor(COLOR_WINDOW), x, y, w, h);
  const int32_t textHeight = context.MeasureWrappedTextHeight(richEdit.prompt.c_str(), w);
  PlatformSetTextColor(context.hdc, PlatformGetSysColor(COLOR_GRAYTEXT));
  PlatformSetBkMode(context.hdc, TRANSPARENT);
  // A prompt taller than the box starts at its top edge, not above it. With y 10, h 100 and a text
  // height of 40, top is 40 and 70 pixels remain.
  const int32_t top = y + std::max(0, (h - textHeight) / 2);
  context.DrawTextCenteredWrappedGdi(richEdit.prompt.c_str(), x, top, w, h - (top - y));
  return true;
}
