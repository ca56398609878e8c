// The export format panel: the child dialog an export page places on
// itself, with the preset, file-format, resolution, frame-rate, fit and
// subtitle lists, the encoder link, the fit picture and the size and
// free-space lines. What it shows and does is LFormatPanelModel's; the
// window mirrors the model's lists into its drop-down lists after each
// change and asks the questions and dialogs the model needs.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "exportui/FormatPanelModel.h"
#include "ui/window/ChildDialog.h"

class LExportConfig;
struct ExportAudioInfo;

// Control ids.
inline constexpr int32_t kPanelPresetListId = 11010;
inline constexpr int32_t kPanelFormatListId = 11011;
inline constexpr int32_t kPanelResolutionListId = 11012;
inline constexpr int32_t kPanelFrameRateListId = 11013;
inline constexpr int32_t kPanelSubtitleListId = 11014;
inline constexpr int32_t kPanelStereoListId = 11015;
inline constexpr int32_t kPanelFitListId = 11016;
inline constexpr int32_t kPanelFitPictureId = 11026;
inline constexpr int32_t kPanelEstimateId = 11050;
inline constexpr int32_t kPanelFreeSpaceId = 11051;
inline constexpr int32_t kPanelConvert3dId = 11007;
inline constexpr int32_t kPanelHelpFormatId = 11030;
inline constexpr int32_t kPanelHelpResolutionId = 11031;
inline constexpr int32_t kPanelHelpFrameRateId = 11032;

class LExportFormatPanel : public LChildDialog {
 public:
  // Builds the model; makes no window.
  LExportFormatPanel(LPanelVariant variant, const char16_t* presetListName, LExportContentInfo* content,
                     const ExportAudioInfo* sourceAudio, bool notifyParent, LExportConfig* state);
  ~LExportFormatPanel() override;

  void OnInitDialog() override;
  void OnCommand(uint16_t id, uint32_t code) override;
  void Layout(int32_t x, int32_t y, int32_t width, int32_t height) override;
  int32_t DialogProc(uint32_t message, uint64_t wparam, int64_t lparam) override;

  // The page's calls.
  void SelectPreset(const std::u16string& key);
  bool ValidateAndCommit(std::u16string* presetKey);
  void SetFreeSpace(const std::u16string& drive, uint32_t freeMB);
  // The height the rows take at the current width.
  int32_t ContentHeight() const;

  LFormatPanelModel model;

 private:
  class LParts;
  void ShowModel();
  void AddTooltips();
  PlatformWindow tips_ = 0;
  void Choose(int32_t listId, int32_t command);
  std::unique_ptr<LParts> parts_;
  const ExportAudioInfo* sourceAudio_;
  bool notifyParent_;
  bool showing_ = false;
  bool stacked_ = false;  // labels above their fields
};

// The message a panel sends its parent on each change of file format, with
// the address of the format text (a null-terminated char16_t string) in
// wparam; sent, never posted, so the text outlives the call.
inline constexpr uint32_t kFormatChangedMessage = 0x8000 + 201;
