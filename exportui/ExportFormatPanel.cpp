/*
 * Shows an export format model in a child dialog and feeds the user's choices back into it. The
 * constructor gives the model callbacks for the questions it has to ask, such as custom sizes,
 * encoder settings and warnings. OnInitDialog creates the controls and initialises the model; from
 * then on OnCommand records a choice, lets the model react, and ShowModel rewrites the controls
 * from the model. The showing_ flag keeps that rewrite from being taken for user input. Layout
 * places the rows separately, for a width the host gives.
 */
#include "exportui/ExportFormatPanel.h"

#include <algorithm>

#include "app/KnowledgeBaseArticle.h"
#include "exportui/CustomSizeDialogs.h"
#include "exportui/EncoderDialogs.h"
#include "exportui/FormatTexts.h"
#include "platform/Dialog.h"
#include "project/ExportConfig.h"
#include "platform/WindowConstants.h"
#include "platform/controls/StandardControls.h"
#include "platform/controls/TaskDialog.h"
#include "platform/controls/Tooltip.h"
#include "ui/control/Control.h"
#include "ui/dark/DarkCheckBox.h"
#include "ui/dark/DarkControlCommon.h"
#include "ui/dark/DarkInstallers.h"
#include "ui/control/LinkLabel.h"
#include "ui/draw/DrawContext.h"
#include "ui/window/BalloonTip.h"
#include "ui/window/DialogItems.h"
#include "ui/window/MessageBoxDialog.h"
#include "ui/window/MessageBoxes.h"
#include "ui/window/StandardControlCreation.h"

namespace {

// Pixels: a list of 24 leaves a gap of 4 before the next row.
constexpr int32_t kRowHeight = 28;
constexpr int32_t kListHeight = 24;
constexpr int32_t kMargin = 8;

// The widescreen fit, painted as a small picture of the frame.
class LFitPreviewControl final : public LControl {
 public:
  // Mode 0 draws the picture between two bars, mode 1 outlines the middle half of a full picture,
  // mode 2 outlines the whole, and other values shade the top and bottom quarters.
  void Paint(LDrawContext& c) override {
    const uint32_t grey = 0x303030, picture = 0x9A9187;
    const int32_t w = width, h = height;
    switch (mode) {
      case 0:
        c.FillRectGdi(grey, 0, 0, w, h);
        // The height is the difference of two rounded edges, so the picture ends exactly at h * 3
        // / 4. With h = 24 it covers 6 to 18 and leaves a bar of 6 on either side.
        c.FillRectGdi(picture, 0, h / 4, w, h * 3 / 4 - h / 4);
        break;
      case 1:
        c.FillRectGdi(picture, 0, 0, w, h);
        // Subtracting w / 2 gives an odd width's spare pixel to the outline: 101 gives a start of
        // 25 and a width of 51.
        Outline(c, w / 4, 0, w - w / 2, h);
        break;
      case 2:
        c.FillRectGdi(picture, 0, 0, w, h);
        Outline(c, 0, 0, w, h);
        break;
      default:
        c.FillRectGdi(picture, 0, 0, w, h);
        c.GradientFillV(picture, grey, 0, 0, w, h / 4);
        c.GradientFillV(grey, picture, 0, h - h / 4, w, h / 4);
        break;
    }
  }
  // Copied from the model's fitMode by ShowModel just before each redraw.
  int32_t mode = 0;

 private:
  // Draws four one-pixel strips inside the rectangle, so an outline of the full size is not cut
  // off at the right and bottom.
  static void Outline(LDrawContext& c, int32_t x, int32_t y, int32_t w, int32_t h) {
    const uint32_t line = 0x303030;
    c.FillRectGdi(line, x, y, w, 1);
    c.FillRectGdi(line, x, y + h - 1, w, 1);
    c.FillRectGdi(line, x, y, 1, h);
    c.FillRectGdi(line, x + w - 1, y, 1, h);
  }
};

// One labelled list of the panel. A null tooltip means that the list gets none.
struct LRow {
  int32_t labelId;
  const char16_t* label;
  int32_t listId;
  const char16_t* tooltip;
};

// The order here is the order on screen from top to bottom. Creation, tooltips and Layout all walk
// this table, so a new row needs an entry here and a case in ShowModel, Choose and OnCommand.
constexpr LRow kRows[] = {
    {11000, u"Preset:", kPanelPresetListId, u"Click to select an output preset"},
    {11001, u"File Format:", kPanelFormatListId, u"Click to select a different output format"},
    {11002, u"Resolution:", kPanelResolutionListId, u"Click to select a different resolution"},
    {11021, u"Widescreen Fit:", kPanelFitListId, u"Click to select the widescreen fitting method"},
    {11003, u"Frame Rate:", kPanelFrameRateListId, u"Click to select a different frame rate"},
    {11006, u"Stereoscopic Format:", kPanelStereoListId, u"Click to select a different stereoscopic format"},
    {11004, u"Subtitle:", kPanelSubtitleListId, nullptr},
};

std::u16string SizeNote(const char* format, int32_t w, int32_t h) { return SizeEntry(format, w, h); }

}  // namespace

// The panel's drawn controls and its balloon. As the link's click target it turns a click into an
// ordinary command with code 0, so links and buttons share OnCommand.
class LExportFormatPanel::LParts : public LLinkClickTarget {
 public:
  explicit LParts(LExportFormatPanel* panel) : panel_(panel) {}
  void OnLinkClicked(int32_t commandId) override { panel_->OnCommand(static_cast<uint16_t>(commandId), 0); }
  LExportFormatPanel* panel_;
  LFitPreviewControl fit;
  LLinkLabel link;
  LBalloonTip balloon;
};

// The callbacks capture this, so the panel must stay at one address while the model can call them.
// They read hwnd when called, not now, since the window does not exist yet during construction.
LExportFormatPanel::LExportFormatPanel(LPanelVariant variant, const char16_t* presetListName,
                                       LExportContentInfo* content, const ExportAudioInfo* sourceAudio,
                                       bool notifyParent, LExportConfig* state)
    : LChildDialog(false, false, false),
      model(variant, presetListName, content, state),
      parts_(std::make_unique<LParts>(this)),
      sourceAudio_(sourceAudio),
      notifyParent_(notifyParent) {
  model.askCustomResolution = [this](int32_t* w, int32_t* h) {
    // The size is preset before the dialog opens. The 360 variant accepts only width = 2 x height,
    // which its starting size of 960 x 480 already meets.
    if (model.variant == LPanelVariant::k360) {
      *w = 960;
      *h = 480;
      return RunFixedAspectResolutionDialog(hwnd, 2, 1, w, h);
    }
    *w = 640;
    *h = 480;
    return RunCustomResolutionDialog(hwnd, 0, w, h);
  };
  model.askCustomFrameRate = [this](double* rate, bool* constant, bool hide) {
    return RunCustomFrameRateDialog(hwnd, rate, constant, hide);
  };
  model.runEncoderDialog = [this](LExportSettings* settings, int32_t* mode) {
    return RunEncoderSettingsDialog(hwnd, *settings, mode, sourceAudio_);
  };
  model.askLowDiskSpace = [this](const std::u16string& drive) {
    const std::u16string text = u"You are running out of disk space on " + drive +
                                u". The export process may be unsuccessful due to running out of disk space.";
    const LTaskDialogButton buttons[] = {{1, u"Give it a try"}, {2, u"Cancel"}};
    // Only "Give it a try" answers 1 and goes on; other results count as a refusal.
    return ShowMessageBox(hwnd, text.c_str(), u"Low Disk Space Warning!", buttons, 2, TD_WARNING_ICON,
                          MB_ICONQUESTION, 1) == 1;
  };
  model.askAspect = [this](int32_t cw, int32_t ch, int32_t w, int32_t h) {
    // These strings must live until box.Show() returns, because the choices below hold plain
    // pointers into them.
    const std::u16string proceed = SizeNote("Export anyway with selected resolution (%d X %d)", cw, ch);
    const std::u16string match = SizeNote("Auto match content resolution and export (%d X %d)", w, h);
    const std::u16string preview = SizeNote("Match preview aspect ratio to (%d X %d) and watch video", cw, ch);
    const LMessageBoxChoice choices[] = {{5000, u"Proceed with Export", proceed.c_str()},
                                         {5001, u"Match Content and Export", match.c_str()},
                                         {5002, u"Change Preview Aspect Ratio", preview.c_str()},
                                         {0, nullptr, nullptr}};
    LMessageBoxDialog box(hwnd, u"Export File Settings",
                          u"The selected export resolution does not match the content aspect ratio. Motion effects "
                          u"used in the project may appear different in the exported video file.",
                          nullptr, choices, 5000, true);
    box.showCheckBox = true;
    const int32_t id = box.Show();
    // The button ids are cast straight to LAspectAnswer, so 5000 to 5002 must stay equal to its
    // values. Closing the box in another way gives kClosed.
    return id >= 5000 && id <= 5002 ? static_cast<LAspectAnswer>(id) : LAspectAnswer::kClosed;
  };
  model.losslessRefused = [this] {
    const LTaskDialogButton buttons[] = {{1, u"Open"}, {2, u"Cancel"}};
    if (ShowMessageBox(hwnd,
                       u"The video source does not meet the requirements for lossless editing. Do you want to open "
                       u"the webpage for more information?",
                       u"Lossless Video", buttons, 2, 0, MB_ICONQUESTION, 1) == 1)
      OpenProductKnowledgeBaseArticle(10288);
  };
  model.refuse = [this](int32_t listId, const char16_t* title, const char16_t* text) {
    ShowBalloonTipOnItem(hwnd, &parts_->balloon, listId, text, TTI_WARNING, title);
  };
  model.formatChanged = [this](const std::u16string& format) {
    // Nothing is sent when the host did not ask for it or before the window exists.
    if (!notifyParent_ || !hwnd) return;
    // Sent, so the text is still there when the parent reads it.
    PlatformSendMessage(PlatformGetParent(hwnd), kFormatChangedMessage, reinterpret_cast<uint64_t>(format.c_str()), 0);
  };
}

LExportFormatPanel::~LExportFormatPanel() {
  DestroyBalloonTip(&parts_->balloon);
  // The tooltip window is owned by the panel's window and may already have gone with it, hence the
  // check before destroying it.
  if (tips_ && PlatformIsWindow(tips_)) PlatformDestroyWindow(tips_);
}

void LExportFormatPanel::OnInitDialog() {
  for (const LRow& row : kRows) {
    CreateStaticControl(this, row.labelId, row.label, {WS_CHILD | WS_VISIBLE | SS_LEFT, 0});
    CreateComboBoxControl(this, row.listId);
  }
  CreateStaticControl(this, 11008, u"Estimated File Size:", {WS_CHILD | WS_VISIBLE | SS_LEFT, 0});
  CreateStaticControl(this, kPanelEstimateId, u"???", {WS_CHILD | WS_VISIBLE | SS_LEFT, 0});
  CreateStaticControl(this, kPanelFreeSpaceId, u"??? free on C:", {WS_CHILD | WS_VISIBLE | SS_LEFT, 0});
  CreateCustomControl(this, kPanelFitPictureId, {WS_CHILD | WS_VISIBLE, 0});
  parts_->fit.Attach(this, kPanelFitPictureId);
  CreateCustomControl(this, kPanelEncoderLink, {WS_CHILD | WS_VISIBLE, 0});
  parts_->link.AttachLink(this, kPanelEncoderLink, parts_.get());
  // The link paints itself, so its theme, background and text colour are set by hand to match the
  // panel.
  parts_->link.dark = darkTheme != 0;
  parts_->link.backgroundColour = darkTheme ? kDarkDialog : 0xF0F0F0;
  parts_->link.customTextColour = true;
  parts_->link.textColour = darkTheme ? 0xFFB050 : 0xCC6600;  // a link's blue
  // The check box exists only in the stereoscopic variant. ShowModel tests the variant before
  // touching it, and Layout skips controls it can't find.
  if (model.variant == LPanelVariant::kStereoscopic &&
      CreateDialogControl(this, kPanelConvert3dId, kButtonClassName, u"Convert 2D video to 3D",
                          WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 0) &&
      darkTheme)
    DarkThemeCheckBox(this, kPanelConvert3dId);
  // Needs the help ids to be consecutive; AddTooltips and OnCommand rely on the same run.
  for (int32_t id = kPanelHelpFormatId; id <= kPanelHelpFrameRateId; ++id)
    if (CreateDialogControl(this, id, kButtonClassName, u"?", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0) && darkTheme)
      DarkThemeButton(this, id);
  AddTooltips();
  // Init must come before the format command, which works on the lists and selections that Init
  // sets up.
  model.Init();
  // The format-change handling runs once after creation.
  model.OnCommand(kPanelFormatChosen);
  ShowModel();
}

int32_t LExportFormatPanel::DialogProc(uint32_t message, uint64_t wparam, int64_t lparam) {
  // For this message wparam carries a cairo context, over which a temporary device context is
  // made. Returning 1 says the background is done; if the context can't be made, the base class
  // handles the message.
  if (message == WM_ERASEBKGND && wparam) {
    // The panel paints the page's background under its rows itself.
    if (PlatformDc dc = PlatformCreateDcOverCairo(reinterpret_cast<_cairo*>(wparam))) {
      LRect client;
      PlatformGetClientRect(hwnd, &client);
      PlatformFillRect(dc, client, SharedDarkBrush(darkTheme ? kDarkDialog : 0xF0F0F0));
      PlatformDeleteDc(dc);
      return 1;
    }
  }
  return LChildDialog::DialogProc(message, wparam, lparam);
}

void LExportFormatPanel::AddTooltips() {
  PlatformRegisterStandardControls();
  tips_ = PlatformCreateWindow(WS_EX_TOPMOST, kTooltipClassName, u"", WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP, 0, 0, 0,
                               0, hwnd, 0, nullptr);
  if (!tips_) return;
  auto add = [&](int32_t id, const char16_t* text) {
    const PlatformWindow item = PlatformGetDlgItem(hwnd, id);
    if (!item || !text) return;
    LToolInfo info;
    // TTF_IDISHWND means the id field holds the control's window handle, and TTF_SUBCLASS lets the
    // tooltip watch the control's mouse messages itself, so the panel need not relay them.
    info.flags = TTF_IDISHWND | TTF_SUBCLASS;
    info.window = hwnd;
    info.id = static_cast<uint64_t>(item);
    info.text = text;
    PlatformSendMessage(tips_, TTM_ADDTOOLW, 0, reinterpret_cast<int64_t>(&info));
  };
  for (const LRow& row : kRows) add(row.listId, row.tooltip);
  add(kPanelEncoderLink, u"Click to change encoder settings");
  for (int32_t id = kPanelHelpFormatId; id <= kPanelHelpFrameRateId; ++id)
    add(id, u"Click to open the help topic on this item");
}

// Rewrites all the controls from the model instead of tracking what changed, because one choice
// can alter several lists. It can be called after each change to the model once the controls
// exist.
void LExportFormatPanel::ShowModel() {
  // Refilling lists and setting the check box may send notifications; OnCommand drops them while
  // this is set.
  showing_ = true;
  const struct {
    int32_t id;
    const LPanelList* list;
  } lists[] = {{kPanelPresetListId, &model.presets},     {kPanelFormatListId, &model.formats},
               {kPanelResolutionListId, &model.resolutions}, {kPanelFrameRateListId, &model.frameRates},
               {kPanelFitListId, &model.fits},           {kPanelSubtitleListId, &model.subtitles},
               {kPanelStereoListId, &model.stereo}};
  for (const auto& l : lists) {
    PlatformSendDlgItemMessage(hwnd, l.id, CB_RESETCONTENT, 0, 0);
    for (const LPanelEntry& e : l.list->entries) {
      const int64_t at = PlatformSendDlgItemMessage(hwnd, l.id, CB_ADDSTRING, 0, reinterpret_cast<int64_t>(e.text.c_str()));
      // The entry's tag travels with its text as item data. When adding the text failed, the index
      // is negative and there is no item to attach it to.
      if (at >= 0) PlatformSendDlgItemMessage(hwnd, l.id, CB_SETITEMDATA, static_cast<uint64_t>(at), e.tag);
    }
    // The model's selected is an index into entries and is used as the list position, so the combo
    // boxes must keep the order of insertion. A value of -1 clears the selection.
    PlatformSendDlgItemMessage(hwnd, l.id, CB_SETCURSEL, static_cast<uint64_t>(l.list->selected), 0);
    if (PlatformWindow item = PlatformGetDlgItem(hwnd, l.id)) PlatformEnableWindow(item, l.list->enabled);
  }
  PlatformSetDlgItemText(hwnd, kPanelEstimateId, model.estimateText.c_str());
  PlatformSetDlgItemText(hwnd, kPanelFreeSpaceId, model.freeSpaceText.c_str());
  if (model.variant == LPanelVariant::kStereoscopic) SetCheckBox(this, kPanelConvert3dId, model.convertTo3D ? 1 : 0);
  parts_->link.text = model.encoderLink;
  if (PlatformWindow link = PlatformGetDlgItem(hwnd, kPanelEncoderLink)) {
    PlatformShowWindow(link, model.encoderLinkShown ? SW_SHOW : SW_HIDE);
    parts_->link.Redraw();
  }
  parts_->fit.mode = model.fitMode;
  parts_->fit.Redraw();
  showing_ = false;
}

// Copies the list's selection into the model before the command runs, as the model reads it from
// there. Command 0 stores the selection without further handling. An id that is not named here
// falls through to the subtitles, so callers pass list ids only.
void LExportFormatPanel::Choose(int32_t listId, int32_t command) {
  LPanelList* list = listId == kPanelPresetListId       ? &model.presets
                     : listId == kPanelFormatListId     ? &model.formats
                     : listId == kPanelResolutionListId ? &model.resolutions
                     : listId == kPanelFrameRateListId  ? &model.frameRates
                     : listId == kPanelFitListId        ? &model.fits
                     : listId == kPanelStereoListId     ? &model.stereo
                                                        : &model.subtitles;
  list->selected = static_cast<int32_t>(PlatformSendDlgItemMessage(hwnd, listId, CB_GETCURSEL, 0, 0));
  if (command) model.OnCommand(command);
  ShowModel();
}

void LExportFormatPanel::OnCommand(uint16_t id, uint32_t code) {
  if (showing_) return;
  // The link, the help buttons and the check box are handled before the CBN_SELCHANGE test, since
  // they do not send that code; a link click arrives with 0.
  if (id == kPanelEncoderLink) {
    model.OnCommand(kPanelEncoderLink);
    ShowModel();
    return;
  }
  if (id >= kPanelHelpFormatId && id <= kPanelHelpFrameRateId) {
    // Article numbers follow the ids: the first help button opens 10230, the next one 10231.
    OpenProductKnowledgeBaseArticle(10230 + (id - kPanelHelpFormatId));
    return;
  }
  if (id == kPanelConvert3dId) {
    // Only stored; no other control depends on it, so the panel is not redrawn.
    model.convertTo3D = IsCheckBoxChecked(this, kPanelConvert3dId);
    return;
  }
  if (code != CBN_SELCHANGE) return;
  switch (id) {
    case kPanelPresetListId: Choose(id, kPanelPresetChosen); break;
    case kPanelFormatListId: Choose(id, kPanelFormatChosen); break;
    case kPanelResolutionListId: Choose(id, kPanelResolutionChosen); break;
    case kPanelFrameRateListId: Choose(id, kPanelFrameRateChosen); break;
    case kPanelFitListId: Choose(id, kPanelFitChosen); break;
    case kPanelSubtitleListId:
    // These two choices change nothing else in the panel, so no command goes to the model.
    case kPanelStereoListId: Choose(id, 0); break;
    default: break;
  }
}

// Five rows are always shown, and the added one is the file size line: 8 + 6 * 28 = 176 pixels, or
// 8 + 6 * 48 = 296 when stacked. It uses stacked_ from the last Layout, so call it after Layout.
// The subtitle condition must match the one there.
int32_t LExportFormatPanel::ContentHeight() const {
  int32_t rows = 5;
  if (model.variant == LPanelVariant::kStereoscopic) ++rows;
  if (model.state->subtitleChoiceShown && model.state->Type != 18) ++rows;
  return kMargin + (rows + 1) * (kRowHeight + (stacked_ ? 20 : 0));
}

void LExportFormatPanel::Layout(int32_t x, int32_t y, int32_t width, int32_t height) {
  (void)x, (void)y, (void)height;
  const int32_t labelWidth = 130;
  // Labels stand beside their fields when the fields get their width (204
  // dialog units less the margins and the labels), else above them.
  LRect units{0, 0, 204 + 10, 0};
  // Converts dialog units to pixels for the dialog's font. Without a window it assumes 1.5 pixels
  // per unit: 214 * 1.5 = 321.
  if (!hwnd || !PlatformMapDialogRect(hwnd, &units)) units.right = 321;
  stacked_ = width < units.right;
  const int32_t fieldX = stacked_ ? kMargin : kMargin + labelWidth;
  // For a width of 560 the fields start at 138 and are 560 - 138 - 8 = 414 wide. The minimum of
  // 120 keeps them usable in a very narrow host, even if they then run past its edge.
  const int32_t fieldWidth = std::max(120, width - fieldX - kMargin);
  const int32_t labelStep = stacked_ ? 20 : 0;
  int32_t top = kMargin;
  auto place = [&](int32_t id, int32_t px, int32_t py, int32_t w, int32_t h) {
    if (PlatformWindow item = PlatformGetDlgItem(hwnd, id)) PlatformMoveWindow(item, px, py, w, h, true);
  };
  auto show = [&](int32_t id, bool on) {
    if (PlatformWindow item = PlatformGetDlgItem(hwnd, id)) PlatformShowWindow(item, on ? SW_SHOW : SW_HIDE);
  };
  const bool stereo = model.variant == LPanelVariant::kStereoscopic;
  const bool subtitles = model.state->subtitleChoiceShown && model.state->Type != 18;
  for (const LRow& row : kRows) {
    // The stereo and subtitle rows depend on the variant and the export state. A hidden row takes
    // no height, so the rows below move up.
    const bool shown = (row.listId != kPanelStereoListId || stereo) && (row.listId != kPanelSubtitleListId || subtitles);
    show(row.labelId, shown);
    show(row.listId, shown);
    if (!shown) continue;
    // Beside a list the label is lowered by 4 to line up with the list's text; stacked, it sits at
    // the top of its own 20-pixel step.
    place(row.labelId, kMargin, top + (stacked_ ? 0 : 4), labelWidth - 4, 18);
    top += labelStep;
    int32_t listWidth = fieldWidth;
    const int32_t help = row.listId == kPanelFormatListId       ? kPanelHelpFormatId
                         : row.listId == kPanelResolutionListId ? kPanelHelpResolutionId
                         : row.listId == kPanelFrameRateListId  ? kPanelHelpFrameRateId
                                                                : 0;
    if (help) {
      place(help, fieldX + fieldWidth - kListHeight, top, kListHeight, kListHeight);
      // Leaves room for the help button and a gap of 6, so a field of 414 gives a list of 384.
      listWidth -= kListHeight + 6;
    }
    if (row.listId == kPanelFormatListId) {
      // Replaces the width worked out above, because here the link sits between list and help
      // button. With a field of 414 the list takes 103, the link runs from 249 to 516 and the
      // button starts at 528.
      listWidth = fieldWidth / 4;
      place(kPanelEncoderLink, fieldX + listWidth + 8, top + 3, fieldWidth - listWidth - kListHeight - 20, 20);
    } else if (row.listId == kPanelFitListId) {
      // The picture takes what is left after a gap of 8 and ends flush with the field's right
      // edge: 276 + 8 + 130 = 414.
      listWidth = fieldWidth * 2 / 3;
      place(kPanelFitPictureId, fieldX + listWidth + 8, top, fieldWidth - listWidth - 8, kListHeight);
    } else if (row.listId == kPanelStereoListId) {
      listWidth = fieldWidth / 2;
      place(kPanelConvert3dId, fieldX + listWidth + 8, top + 2, fieldWidth - listWidth - 8, 20);
    }
    place(row.listId, fieldX, top, listWidth, kListHeight);
    top += kRowHeight;
  }
  place(11008, kMargin, top + (stacked_ ? 0 : 4), labelWidth - 4, 18);
  top += labelStep;
  // The estimate takes a quarter of the field and the free space text the rest, with the same gap
  // of 8.
  place(kPanelEstimateId, fieldX, top + 4, fieldWidth / 4, 18);
  place(kPanelFreeSpaceId, fieldX + fieldWidth / 4 + 8, top + 4, fieldWidth - fieldWidth / 4 - 8, 18);
}

void LExportFormatPanel::SelectPreset(const std::u16string& key) {
  model.SelectPreset(key);
  ShowModel();
}

bool LExportFormatPanel::ValidateAndCommit(std::u16string* presetKey) {
  const bool ok = model.ValidateAndCommit(presetKey);
  // The stereo choice is taken only once the commit has succeeded.
  if (model.variant == LPanelVariant::kStereoscopic && ok) model.GetStereoChoice();
  // Shown after a refusal too, so the controls match whatever state the check left in the model.
  ShowModel();
  return ok;
}

void LExportFormatPanel::SetFreeSpace(const std::u16string& drive, uint32_t freeMB) {
  // The free space text is kept in the model, so the panel has to be shown again for it to appear.
  model.SetFreeSpace(drive, freeMB);
  ShowModel();
}
