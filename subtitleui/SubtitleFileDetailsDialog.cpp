/*
 * Asks for the title and author that go into a subtitle file and insists on both.
 * ShowSubtitleFileDetailsDialog runs a modal dialog, built from an in-memory template, on copies
 * of the caller's strings and writes them back only after OK. OK passes the field texts through
 * CheckSubtitleFileDetails, which trims them and returns the refusal to show, or null when both
 * are filled in. A refusal keeps the dialog open with a balloon on the field at fault.
 */
#include "subtitleui/SubtitleFileDetailsDialog.h"

#include <iterator>
#include <vector>

#include "platform/Dialog.h"
#include "platform/DialogTemplate.h"
#include "platform/controls/StandardControls.h"
#include "platform/controls/Tooltip.h"
#include "platform/WindowInput.h"
#include "ui/window/BalloonTip.h"
#include "ui/window/WindowBase.h"
#include "ui/window/WindowPlacement.h"

namespace {

constexpr uint32_t kChild = WS_CHILD | WS_VISIBLE;

// Cuts to 259 characters first, which is what a 260-character field buffer holds beside its
// terminator, then strips spaces at both ends. Tabs and other blanks stay. For "  My film " the
// first and last kept positions are 2 and 8, so 7 characters remain.
std::u16string Trimmed(const std::u16string& text) {
  const std::u16string cut = text.substr(0, 259);
  const size_t first = cut.find_first_not_of(u' ');
  if (first == std::u16string::npos) return u"";
  return cut.substr(first, cut.find_last_not_of(u' ') - first + 1);
}

// Works directly on the two strings it is given, which must outlive it: they fill the fields at
// the start and receive the accepted texts.
class LSubtitleFileDetailsDialog final : public LWindow {
 public:
  LSubtitleFileDetailsDialog(std::u16string* title, std::u16string* author) : title_(title), author_(author) {}
  ~LSubtitleFileDetailsDialog() override { DestroyBalloonTip(&balloon_); }

  void OnInitDialog() override {
    PlatformSetDlgItemText(hwnd, kDetailsTitleField, title_->c_str());
    PlatformSetDlgItemText(hwnd, kDetailsAuthorField, author_->c_str());
    CenterOnParent(hwnd);
  }

  bool OnOK() override {
    char16_t text[260] = {};
    PlatformGetDlgItemText(hwnd, kDetailsTitleField, text, 260);
    std::u16string title = text;
    PlatformGetDlgItemText(hwnd, kDetailsAuthorField, text, 260);
    std::u16string author = text;
    const char16_t* refusal = CheckSubtitleFileDetails(&title, &author);
    // The title is kept trimmed even when the author is refused.
    if (!title.empty()) *title_ = title;
    if (refusal) {
      // The check trims the title in place and looks at it first, so an empty title here means the
      // title was refused; otherwise it was the author.
      const int32_t field = title.empty() ? kDetailsTitleField : kDetailsAuthorField;
      PlatformSetFocus(PlatformGetDlgItem(hwnd, field));
      ShowBalloonTipOnItem(hwnd, &balloon_, field, refusal, TTI_WARNING, nullptr);
      // False keeps the dialog open for another try.
      return false;
    }
    *author_ = author;
    return true;
  }

  void OnHelp() override { OpenHelpTopic(u"content_subtitles"); }

 private:
  std::u16string* title_;
  std::u16string* author_;
  LBalloonTip balloon_;
};

std::vector<uint8_t> DetailsTemplate() {
  // The order of the items is also the order in which Tab visits the controls. Positions and sizes
  // are in dialog units, not pixels.
  const LDialogTableItem items[] = {
      {kStaticClassName, 101, u"Please enter information to be included in the subtitles file.", kChild | SS_LEFT, 0, 7,
       7, 242, 10},
      {kStaticClassName, 104, u"Title:", kChild | SS_LEFT, 0, 7, 26, 40, 12},
      {kEditClassName, kDetailsTitleField, u"", kChild | WS_TABSTOP | ES_AUTOHSCROLL | WS_BORDER, 0, 55, 24, 187, 12},
      {kStaticClassName, 106, u"File Author:", kChild | SS_LEFT, 0, 7, 40, 44, 12},
      {kEditClassName, kDetailsAuthorField, u"", kChild | WS_TABSTOP | ES_AUTOHSCROLL | WS_BORDER, 0, 55, 38, 187, 12},
      {kStaticClassName, 107, u"", kChild | SS_ETCHEDHORZ, 0, 7, 56, 242, 1},
      {kButtonClassName, IDOK, u"OK", kChild | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 145, 62, 50, 14},
      {kButtonClassName, IDCANCEL, u"Cancel", kChild | WS_TABSTOP, 0, 199, 62, 50, 14},
  };
  LDialogTable table;
  table.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
  table.cx = 256;
  table.cy = 80;
  table.caption = u"Subtitle File Details";
  table.items = items;
  table.itemCount = static_cast<int32_t>(std::size(items));
  // Compiled before returning, because the table only points at the local items array.
  return PlatformCompileDialogTable(table);
}

}  // namespace

// Stops at the first refusal, so with an empty title the author is neither trimmed nor checked. A
// field holding only spaces counts as empty.
const char16_t* CheckSubtitleFileDetails(std::u16string* title, std::u16string* author) {
  *title = Trimmed(*title);
  if (title->empty()) return u"You must enter a title.";
  *author = Trimmed(*author);
  if (author->empty()) return u"You must enter an author.";
  return nullptr;
}

bool ShowSubtitleFileDetailsDialog(PlatformWindow owner, std::u16string* title, std::u16string* author) {
  // The dialog edits these copies, so a title it kept during a refused OK does not reach the
  // caller if the user then cancels.
  std::u16string t = *title, a = *author;
  LSubtitleFileDetailsDialog dialog(&t, &a);
  dialog.darkTheme = 0;
  const std::vector<uint8_t> bytes = DetailsTemplate();
  // The dialog travels as an integer, which carries no type, so it is converted to LWindowBase*
  // first; a later cast back must use that same type.
  if (PlatformDialogBoxIndirectParam(bytes.data(), bytes.size(), owner, &WindowDialogProc,
                                     reinterpret_cast<int64_t>(static_cast<LWindowBase*>(&dialog))) != IDOK) {
    return false;
  }
  *title = t;
  *author = a;
  return true;
}
