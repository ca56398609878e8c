/*
 * Keeps the program's clipboard blocks behind one mutex, held open by one thread at a time, and
 * exchanges them with the X11 selection. Opening asks whether another program owns the selection;
 * while one does, reads go there, and emptying or setting returns to the program's own blocks.
 * Changes reach the selection at closing, as one immutable copy. Reading, changing and enumerating
 * need the clipboard open on the calling thread, while counting and availability also work when it
 * is closed. Format names live in a table with its own lock.
 */
#include <algorithm>
#include <mutex>
#include <string>

#include "platform/Clipboard.h"
#include "platform/ClipboardInternal.h"
#include "platform/Thread.h"
#include "platform/Utf8Codec.h"

namespace {

// Registered numbers are this plus an index into the name table. Names are never removed, so a
// number stays valid for the whole run.
constexpr uint32_t kFirstRegistered = 0xC000;

struct LClipboardState {
  std::mutex lock;
  bool open = false;
  uint32_t openThread = 0;
  // Set by emptying or setting; closing takes the selection only when it is true, so a mere read
  // leaves another program's ownership alone.
  bool changed = false;
  LClipboardBlocks blocks;  // ours
  // While open: another program owns the X11 selection and offers these.
  bool foreign = false;
  std::vector<uint32_t> foreignFormats;
};

LClipboardState& State() {
  static LClipboardState state;
  return state;
}

// Registered names live apart: the X11 thread looks them up while the
// opener waits for it.
struct LFormatNames {
  std::mutex lock;
  std::vector<std::string> names;
};

LFormatNames& Names() {
  static LFormatNames names;
  return names;
}

bool OpenedHere(LClipboardState& s) { return s.open && s.openThread == PlatformCurrentThreadId(); }

// Folds ASCII letters only; names that differ in the case of an accented letter count as
// different.
std::string Lower(const std::string& text) {
  std::string out = text;
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

const LClipboardBlock* FindBlock(const LClipboardBlocks& blocks, uint32_t format) {
  for (const LClipboardBlock& b : blocks) {
    if (b.format == format) return &b;
  }
  return nullptr;
}

// The offered formats while open.
std::vector<uint32_t> Offered(LClipboardState& s) {
  if (s.foreign) return s.foreignFormats;
  std::vector<uint32_t> formats;
  for (const LClipboardBlock& b : s.blocks) formats.push_back(b.format);
  return formats;
}

bool Has(const std::vector<uint32_t>& formats, uint32_t format) {
  return std::find(formats.begin(), formats.end(), format) != formats.end();
}

// While another program owns the selection the store's blocks are older content and are not looked
// at; a format it did not offer fails without a request.
bool RawData(LClipboardState& s, uint32_t format, std::vector<uint8_t>* out) {
  if (s.foreign) return Has(s.foreignFormats, format) && ClipboardX11Fetch(format, out);
  const LClipboardBlock* b = FindBlock(s.blocks, format);
  if (!b) return false;
  *out = b->bytes;
  return true;
}

// UTF-16 units up to the first NUL of a block.
std::u16string WideText(const std::vector<uint8_t>& bytes) {
  std::u16string text(bytes.size() / 2, u'\0');
  std::copy(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(text.size() * 2),
            reinterpret_cast<uint8_t*>(text.data()));
  size_t end = text.find(u'\0');
  if (end != std::u16string::npos) text.resize(end);
  return text;
}

// What is offered now: while open what the opener sees, else what the
// selection's owner offers (ours when we own it or without a display).
std::vector<uint32_t> CurrentFormats() {
  LClipboardState& s = State();
  {
    // The lock is let go before the selection is asked, since another program may take seconds to
    // answer.
    std::lock_guard<std::mutex> hold(s.lock);
    if (s.open) return Offered(s);
  }
  std::vector<uint32_t> foreign;
  if (ClipboardX11Connect() && ClipboardX11Foreign(&foreign)) return foreign;
  std::lock_guard<std::mutex> hold(s.lock);
  std::vector<uint32_t> formats;
  for (const LClipboardBlock& b : s.blocks) formats.push_back(b.format);
  return formats;
}

}  // namespace

bool PlatformOpenClipboard(uint64_t) {
  LClipboardState& s = State();
  {
    std::lock_guard<std::mutex> hold(s.lock);
    // Opening does not nest: a second call fails even from the thread that has it open.
    if (s.open) return false;
    s.open = true;
    s.openThread = PlatformCurrentThreadId();
    s.changed = false;
    s.foreign = false;
    s.foreignFormats.clear();
  }
  // Only the opener touches the state until it closes.
  if (ClipboardX11Connect()) s.foreign = ClipboardX11Foreign(&s.foreignFormats);
  return true;
}

bool PlatformCloseClipboard() {
  LClipboardState& s = State();
  std::shared_ptr<const LClipboardBlocks> offer;
  {
    std::lock_guard<std::mutex> hold(s.lock);
    if (!OpenedHere(s)) return false;
    // A copy, since the selection's thread reads it while later calls change the store's own
    // blocks.
    if (s.changed) offer = std::make_shared<const LClipboardBlocks>(s.blocks);
  }
  // The lock is free here, but open is still true, so no other thread can open the clipboard
  // before the selection has the new blocks.
  if (offer && ClipboardX11Connect()) ClipboardX11Own(std::move(offer));
  std::lock_guard<std::mutex> hold(s.lock);
  s.open = false;
  s.openThread = 0;
  s.foreign = false;
  s.foreignFormats.clear();
  return true;
}

bool PlatformIsClipboardOpen() {
  LClipboardState& s = State();
  std::lock_guard<std::mutex> hold(s.lock);
  return s.open;
}

bool PlatformEmptyClipboard() {
  LClipboardState& s = State();
  std::lock_guard<std::mutex> hold(s.lock);
  if (!OpenedHere(s)) return false;
  s.blocks.clear();
  s.foreign = false;
  s.foreignFormats.clear();
  s.changed = true;
  return true;
}

bool PlatformSetClipboardData(uint32_t format, const void* data, size_t size) {
  LClipboardState& s = State();
  std::lock_guard<std::mutex> hold(s.lock);
  if (!OpenedHere(s) || format == 0 || (!data && size != 0)) return false;
  if (s.foreign) {
    // Setting without emptying first still makes us the owner.
    s.foreign = false;
    s.foreignFormats.clear();
    // These are left from before the other program took the selection; kept, they would be offered
    // beside the new block.
    s.blocks.clear();
  }
  const auto* p = static_cast<const uint8_t*>(data);
  // A block set again keeps its place, so enumeration follows the order of first setting.
  for (LClipboardBlock& b : s.blocks) {
    if (b.format == format) {
      b.bytes.assign(p, p + size);
      s.changed = true;
      return true;
    }
  }
  s.blocks.push_back({format, std::vector<uint8_t>(p, p + size)});
  s.changed = true;
  return true;
}

bool PlatformGetClipboardData(uint32_t format, std::vector<uint8_t>* out) {
  LClipboardState& s = State();
  if (!out || !OpenedHere(s)) return false;
  if (RawData(s, format, out)) return true;
  std::vector<uint8_t> other;
  if (format == CF_TEXT && RawData(s, CF_UNICODETEXT, &other)) {
    std::u16string wide = WideText(other);
    LCodecResult need = Utf16ToUtf8(wide.data(), wide.size(), nullptr, 0);
    // One byte more than measured, all zero, so the text ends in a NUL: the single unit U+00E9
    // needs 2 bytes and becomes C3 A9 00.
    out->assign(need.written + 1, 0);
    Utf16ToUtf8(wide.data(), wide.size(), reinterpret_cast<char*>(out->data()), need.written);
    return true;
  }
  if (format == CF_UNICODETEXT && RawData(s, CF_TEXT, &other)) {
    size_t n = std::find(other.begin(), other.end(), uint8_t{0}) - other.begin();
    const char* text = reinterpret_cast<const char*>(other.data());
    LCodecResult need = Utf8ToUtf16(text, n, nullptr, 0);
    std::u16string wide(need.written, u'\0');
    Utf8ToUtf16(text, n, wide.data(), wide.size());
    // The extra unit is the closing NUL: "ab" gives (2 + 1) * 2 = 6 bytes.
    out->assign((wide.size() + 1) * 2, 0);
    std::copy_n(reinterpret_cast<const uint8_t*>(wide.data()), wide.size() * 2, out->data());
    return true;
  }
  return false;
}

int32_t PlatformCountClipboardFormats() { return static_cast<int32_t>(CurrentFormats().size()); }

bool PlatformIsClipboardFormatAvailable(uint32_t format) { return Has(CurrentFormats(), format); }

uint32_t PlatformEnumClipboardFormats(uint32_t previous) {
  LClipboardState& s = State();
  std::lock_guard<std::mutex> hold(s.lock);
  if (!OpenedHere(s)) return 0;
  std::vector<uint32_t> formats = Offered(s);
  if (previous == 0) return formats.empty() ? 0 : formats.front();
  auto at = std::find(formats.begin(), formats.end(), previous);
  // With formats 13 and 1 set in that order, 0 gives 13, 13 gives 1 and 1 gives 0. A previous that
  // is not offered also ends the walk.
  if (at == formats.end() || at + 1 == formats.end()) return 0;
  return *(at + 1);
}

int32_t PlatformGetPriorityClipboardFormat(const uint32_t* formats, int32_t count) {
  std::vector<uint32_t> offered = CurrentFormats();
  if (offered.empty()) return 0;
  for (int32_t i = 0; formats && i < count; ++i) {
    if (Has(offered, formats[i])) return static_cast<int32_t>(formats[i]);
  }
  return -1;
}

uint32_t PlatformRegisterClipboardFormat(const char* utf8Name) {
  if (!utf8Name || !*utf8Name) return 0;
  LFormatNames& n = Names();
  std::lock_guard<std::mutex> hold(n.lock);
  // Folded for the comparison only: the table keeps the first spelling, which is also the target
  // name other programs see.
  std::string key = Lower(utf8Name);
  for (size_t i = 0; i < n.names.size(); ++i) {
    if (Lower(n.names[i]) == key) return kFirstRegistered + static_cast<uint32_t>(i);
  }
  // The last number given out is 0xC000 + 0x3FFE = 0xFFFE; after that new names get 0, while known
  // ones are still found above.
  if (n.names.size() >= 0x3FFF) return 0;
  n.names.push_back(utf8Name);
  return kFirstRegistered + static_cast<uint32_t>(n.names.size() - 1);
}

uint32_t PlatformRegisterClipboardFormat(const char16_t* name) {
  if (!name || !*name) return 0;
  std::u16string wide(name);
  LCodecResult need = Utf16ToUtf8(wide.data(), wide.size(), nullptr, 0);
  std::string utf8(need.written, '\0');
  Utf16ToUtf8(wide.data(), wide.size(), utf8.data(), utf8.size());
  return PlatformRegisterClipboardFormat(utf8.c_str());
}

bool PlatformGetClipboardFormatName(uint32_t format, std::string* name) {
  LFormatNames& n = Names();
  std::lock_guard<std::mutex> hold(n.lock);
  if (format < kFirstRegistered || format - kFirstRegistered >= n.names.size()) return false;
  if (name) *name = n.names[format - kFirstRegistered];
  return true;
}

void PlatformResetClipboard() {
  ClipboardX11Disconnect();
  LClipboardState& s = State();
  std::lock_guard<std::mutex> hold(s.lock);
  // The names stay registered, so format numbers that callers hold keep their meaning.
  s.blocks.clear();
  s.changed = false;
}
