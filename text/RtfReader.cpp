// RTF reading: a byte loop over groups, control words and destinations.
// RTF is outside input (projects, presets, clipboards): every number it
// carries is clamped before it sizes a table or a run.
#include "text/RtfReader.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "frame/ImageBuffer.h"
#include "base/files/Paths.h"
#include "platform/CodePage.h"
#include "project/clips/RichText.h"
#include "text/PictureHex.h"

namespace {

// Where plain characters go: document text, font names, colour entries, picture data or nowhere.
enum : int { kBody = 0, kFontTable = 1, kColourTable = 2, kPicture = 3, kIgnored = 4 };

// Character state, in the order group closes restore it.
enum : int { kFont, kSize, kColour, kBold, kItalic, kUnderline, kPictureIndex, kStateCount };
// Indexed by the character-state enum above, so the two must keep the same order.
constexpr int32_t kStateKinds[kStateCount] = {kRunFont, kRunSize,      kRunColour, kRunBold,
                                              kRunItalic, kRunUnderline, kRunPicture};
constexpr int32_t kDefaultSize = 10;
constexpr int kMaxWordLetters = 30;
constexpr int kMaxParameterChars = 19;
// Hex-escaped bytes waiting for their code page stay this few at most.
constexpr size_t kMaxPendingBytes = 4096;
// Code page of a font that names none: RTF's ANSI is Windows' western page.
constexpr uint32_t kDefaultCodePage = 1252;

// What an opening brace saves and the closing one puts back.
struct LGroup {
  int destination;
  int32_t state[kStateCount];
};

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

int32_t Clamp(int64_t v, int32_t low, int32_t high) {
  return static_cast<int32_t>(std::clamp<int64_t>(v, low, high));
}

// Reads one text once, as nothing resets its state. ReadAll hands out the bytes and Character
// routes them by destination_, which control words set and closing braces restore.
class LRtfReader {
 public:
  LRtfReader(const char* rtf, LRichText* document) : at_(rtf), doc_(document) {}
  // The reader owns the image held in picture_; a copy of the reader would delete it twice, hence
  // the deleted copy operations.
  ~LRtfReader() { delete picture_.image; }
  LRtfReader(const LRtfReader&) = delete;
  LRtfReader& operator=(const LRtfReader&) = delete;

  bool Read() {
    const bool ok = ReadAll();
    doc_->text.Terminate();  // the loop appends without it
    return ok;
  }

 private:
  bool ReadAll() {
    while (*at_) {
      const char c = *at_++;
      if (c == '\r' || c == '\n') continue;
      if (c == '\\') {
        if (!ControlWord()) return false;
      } else if (c == '{') {
        if (!OpenGroup()) return false;
      } else if (c == '}') {
        if (!CloseGroup()) return false;
      } else if (destination_ == kPicture) {
        // The byte is given back because ReadPicture must see the first digit.
        --at_;
        ReadPicture();
      } else {
        // Without the cast a byte such as 0xE9 could be sign-extended to 0xFFE9.
        Character(static_cast<uint8_t>(c));
      }
    }
    // Groups still open at the end of the text are not an error.
    return true;
  }

  bool OpenGroup() {
    if (stack_.size() >= static_cast<size_t>(kMaxRtfGroupDepth)) return false;
    // The new group starts with the destination and state of the one around it, so groups inside
    // an ignored one are ignored too unless a word gives them another destination.
    LGroup g{destination_, {}};
    std::memcpy(g.state, state_, sizeof(state_));
    stack_.push_back(g);
    return true;
  }

  bool CloseGroup() {
    if (stack_.empty()) return false;
    const LGroup g = stack_.back();
    stack_.pop_back();
    // Runs carry no nesting, so each attribute the group changed gets a run with its old value: at
    // the end of "{\b x}" bold is 1 and the saved value 0, so a bold 0 run is appended.
    for (int i = 0; i < kStateCount; ++i)
      if (g.state[i] != state_[i]) doc_->AppendRun(kStateKinds[i], g.state[i]);
    // This is also how a font table, colour table or picture ends and body text resumes.
    destination_ = g.destination;
    std::memcpy(state_, g.state, sizeof(state_));
    return true;
  }

  // After the backslash.
  bool ControlWord() {
    const char first = *at_;
    if (first == 0) return false;
    if (!IsLetter(first)) {
      ++at_;
      return ControlSymbol(first);
    }
    char word[kMaxWordLetters + 1];
    int letters = 0;
    while (IsLetter(*at_)) {
      // At most 29 letters are stored, which leaves room for the terminator.
      if (letters + 1 >= kMaxWordLetters) return false;
      word[letters++] = *at_++;
    }
    word[letters] = 0;
    const char* start = at_;
    const bool negative = *at_ == '-';
    int chars = negative ? 1 : 0;
    at_ += chars;
    int digits = 0;
    int64_t parameter = 0;
    while (*at_ >= '0' && *at_ <= '9' && chars < kMaxParameterChars) {
      parameter = parameter * 10 + (*at_++ - '0');
      ++chars;
      ++digits;
    }
    bool hasParameter = digits > 0;
    if (!hasParameter) at_ = start;  // a lone "-" is text
    // Twenty characters or more: no parameter, the rest is text.
    if (*at_ >= '0' && *at_ <= '9') hasParameter = false;
    // One space belongs to the control word; a second one is text.
    if (*at_ == ' ') ++at_;
    if (negative) parameter = -parameter;
    Word(word, hasParameter, parameter);
    return true;
  }

  bool ControlSymbol(char c) {
    switch (c) {
      case '\'':
        return HexEscape();
      case '\n':
        Character(10);
        return true;
      case '{':
      case '}':
      case '\\':
        Character(static_cast<uint8_t>(c));
        return true;
      case '*':
        // The group is ignored from here until it closes or a known destination word, such as
        // "fonttbl", takes over.
        destination_ = kIgnored;
        return true;
      default:
        return true;  // "\r" and the other symbols add nothing
    }
  }

  bool ReadHexByte(uint8_t* byte) {
    int value = 0;
    for (int i = 0; i < 2; ++i) {
      while (*at_ == '\r' || *at_ == '\n') ++at_;
      const int digit = HexDigitValue(*at_);
      // The terminator is no digit either, so the read cannot run past the text.
      if (digit < 0) return false;
      ++at_;
      value = value << 4 | digit;
    }
    *byte = static_cast<uint8_t>(value);
    return true;
  }

  // Consecutive escapes are gathered so a multi-byte character decodes whole.
  bool HexEscape() {
    std::vector<char> pending;
    for (;;) {
      uint8_t byte = 0;
      if (!ReadHexByte(&byte)) return false;
      pending.push_back(static_cast<char>(byte));
      // at_[1] is read only after a backslash, so not past the terminator. In code page 932 the
      // escapes 82 and A0 together make one character and would decode wrongly apart.
      if (at_[0] != '\\' || at_[1] != '\'' || pending.size() >= kMaxPendingBytes) break;
      at_ += 2;
    }
    uint32_t codePage = kDefaultCodePage;
    if (currentFont_ < codePages_.size() && codePages_[currentFont_] != 0) codePage = codePages_[currentFont_];
    const int n = static_cast<int>(pending.size());
    std::vector<char16_t> wide(pending.size() * 4 + 1);
    int units = PlatformMultiByteToWide(codePage, pending.data(), n, wide.data(), static_cast<int>(wide.size()));
    if (units <= 0) {
      // A code page the system lacks: the bytes as Latin-1.
      for (char b : pending) Character(static_cast<uint8_t>(b));
      return true;
    }
    for (int i = 0; i < units; ++i) Character(wide[static_cast<size_t>(i)]);
    return true;
  }

  void ExtendCodePages(uint32_t font) {
    // Only grows, so pages already set stay.
    if (codePages_.size() <= font) codePages_.resize(font + 1, 0);
  }

  void SetProperty(int index, int32_t value) {
    // State and run change together, as CloseGroup compares the state to decide which runs to
    // append.
    state_[index] = value;
    doc_->AppendRun(kStateKinds[index], value);
  }

  void Word(const char* w, bool has, int64_t p) {
    const auto is = [w](const char* name) { return std::strcmp(w, name) == 0; };
    if (is("f")) {
      // Clamped before it sizes codePages_. A missing number means font 0 in the body; in the font
      // table such a word is passed over.
      const int32_t font = has ? Clamp(p, 0, kMaxRtfTableIndex) : 0;
      if (destination_ == kBody) {
        currentFont_ = static_cast<uint32_t>(font);
        ExtendCodePages(currentFont_);
        SetProperty(kFont, font);
      } else if (destination_ == kFontTable && has) {
        // currentFont_ follows the entry being defined, so that hex escapes in its name decode
        // with its own charset.
        fontDefined_ = currentFont_ = static_cast<uint32_t>(font);
        ExtendCodePages(currentFont_);
      }
    } else if (is("fs") || is("cf") || is("b") || is("i") || is("ul") || is("ulnone")) {
      // Formatting words in tables, pictures and ignored groups must not leave runs in the body.
      // Below, a toggle is on unless its number is 0: "\b" and "\b1" turn bold on, "\b0" off.
      if (destination_ != kBody) return;
      if (is("fs")) SetProperty(kSize, has ? Clamp(p, 1, 3276) : kDefaultSize);
      else if (is("cf")) SetProperty(kColour, has ? Clamp(p, 0, kMaxRtfTableIndex) : 0);
      else if (is("b")) SetProperty(kBold, !has || p != 0 ? 1 : 0);
      else if (is("i")) SetProperty(kItalic, !has || p != 0 ? 1 : 0);
      else if (is("ul")) SetProperty(kUnderline, !has || p != 0 ? 1 : 0);
      else SetProperty(kUnderline, 0);
    } else if (is("u")) {
      if (has) {
        // RTF writes units above 32767 as negative numbers; the mask folds them back: -3913
        // becomes 61623 (0xF0B7).
        Character(static_cast<char16_t>(static_cast<uint64_t>(p) & 0xFFFF));
        if (*at_ == '?') ++at_;
      }
    } else if (is("fonttbl")) {
      destination_ = kFontTable;
    } else if (is("colortbl")) {
      destination_ = kColourTable;
    } else if (is("stylesheet") || is("picprop")) {
      destination_ = kIgnored;
    } else if (is("pict")) {
      destination_ = kPicture;
    } else if (is("pngblip") || is("jpegblip") || is("picw") || is("pich") || is("picwgoal") || is("pichgoal")) {
      if (destination_ != kPicture) return;
      if (is("pngblip")) pictureType_ = kRtfPicturePng;
      else if (is("jpegblip")) pictureType_ = kRtfPictureJpeg;
      else if (!has) return;
      else if (is("picw")) picture_.width = Clamp(p, 0, 32767);
      else if (is("pich")) picture_.height = Clamp(p, 0, 32767);
      else if (is("picwgoal")) picture_.goalWidth = Clamp(p, 0, 32767);
      else picture_.goalHeight = Clamp(p, 0, 32767);
    } else if (is("fcharset")) {
      if (destination_ != kFontTable) return;
      // An entry that gave no "f" number of its own may not have grown the table yet.
      ExtendCodePages(fontDefined_);
      codePages_[fontDefined_] = CharsetToCodePage(has ? Clamp(p, INT32_MIN, INT32_MAX) : 0);
    } else if (is("red") || is("green") || is("blue")) {
      if (destination_ != kColourTable) return;
      // Red takes the low byte of colour_: 255, 128 and 0 make 0x0080FF.
      const uint32_t byte = static_cast<uint32_t>(static_cast<uint64_t>(p) & 0xFF);
      if (is("red")) colour_ = (colour_ & 0xFFFF00u) | byte;
      else if (is("green")) colour_ |= byte << 8;
      else colour_ |= byte << 16;
    } else if (is("par") || is("line")) {
      Character(10);
    } else if (is("tab")) {
      Character(9);
    } else if (is("lquote")) {
      Character(8216);
    } else if (is("rquote")) {
      Character(8217);
    } else if (is("ldblquote")) {
      Character(8220);
    } else if (is("rdblquote")) {
      Character(8221);
    }
  }

  void Character(char16_t c) {
    switch (destination_) {
      case kBody:
        // Tabs add nothing to body text, whether they come as a byte or as "\tab".
        if (c != 9) doc_->text.AppendChar(c);
        break;
      case kFontTable:
        if (c == ';') {
          EndFontEntry();
        } else if (fontName_.length < kMaxPathLength) {
          fontName_.AppendChar(c);
        }
        break;
      case kColourTable:
        if (c == ';') {
          // Entries are numbered by their order, and an empty one still takes a number:
          // ";\red255;" sets colour 0 to 0 and colour 1 to 255. Entries past the limit are
          // dropped.
          if (nextColour_ <= kMaxRtfTableIndex) doc_->SetColour(nextColour_++, colour_);
          colour_ = 0;
        }
        break;
      default:
        break;
    }
  }

  void EndFontEntry() {
    // Names are kept as the RTF gives them; matching them to installed
    // faces is the font layer's work when text is drawn.
    fontName_.Terminate();
    if (fontDefined_ <= static_cast<uint32_t>(kMaxRtfTableIndex))
      doc_->SetFontName(fontDefined_, fontName_.IsEmpty() ? u"Arial" : fontName_.c_str());
    // An entry that gives no number of its own takes the one after the last.
    ++fontDefined_;
    fontName_.Clear();
  }

  // At the first plain byte of a picture group: its hex data.
  void ReadPicture() {
    // A picture inside a group that already has one is not decoded. Either way the rest is skipped
    // up to the closing brace, which is left for ReadAll so that the group closes normally.
    if (state_[kPictureIndex] == -1) {
      uint64_t digits = 0;
      // Line breaks are left out of the count, which only caps what the decoder takes.
      for (const char* p = at_; *p; ++p) {
        if (*p == '\r' || *p == '\n') continue;
        if (HexDigitValue(*p) < 0) break;
        ++digits;
      }
      LImageBuffer image;
      if (DecodePictureHex(at_, &image, pictureType_, digits) > 0 && picture_.SetImage(image)) {
        const uint64_t index = doc_->pictures.used;
        doc_->SetPicture(index, picture_);
        // The run is added only if the table really grew, so that it does not name a picture that
        // is not there.
        if (index < doc_->pictures.used) {
          // With the index in the state, the closing brace sees a change from the saved -1 and
          // appends the run that ends the picture. The space is the placeholder, which LRtfWriter
          // leaves out when it meets the picture's run; the run goes in first so that it covers
          // the space.
          state_[kPictureIndex] = static_cast<int32_t>(index);
          doc_->AppendRun(kRunPicture, static_cast<int32_t>(index));
          doc_->text.AppendChar(u' ');
        }
      }
    }
    while (*at_ && *at_ != '}') ++at_;
  }

  const char* at_;
  LRichText* doc_;
  int destination_ = kBody;
  // A picture index of -1 stands for no picture.
  int32_t state_[kStateCount] = {0, kDefaultSize, 0, 0, 0, 0, -1};
  std::vector<LGroup> stack_;
  LStringW fontName_;
  uint32_t fontDefined_ = 0;
  uint32_t currentFont_ = 0;
  // Code pages by font number, 0 where none is known; HexEscape then uses the default.
  std::vector<uint32_t> codePages_;
  uint32_t colour_ = 0;
  uint64_t nextColour_ = 0;
  LRichTextPicture picture_;
  int32_t pictureType_ = kRtfPictureJpeg;
};

}  // namespace

bool ReadRtfDocument(const char* rtf, LRichText* document) {
  if (!rtf || !document) return false;
  LRtfReader reader(rtf, document);
  return reader.Read();
}
