// What the export format panel shows and does, apart from its window: the
// preset, file-format, resolution, frame-rate, fit, subtitle and
// stereoscopic lists with their selections, the working copy of the export
// settings, the encoder link, the size estimate and free space, and the
// reactions to each choice. The panel window mirrors these lists into its
// drop-down lists; tests drive the model directly. The questions and the
// custom dialogs are asked through hooks the window sets.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "export/settings/ExportSettings.h"
#include "exportui/CustomSizeMemory.h"

class LExportConfig;

// The content being exported, as the export wizard hands it in.
struct LExportContentInfo {
  double frameRate = 0;  // 0 or less: none
  int32_t width = 0;     // 0 or less: no size
  int32_t height = 0;
  bool motionEffects = false;
  virtual ~LExportContentInfo() = default;
  // True when the sources allow a lossless export.
  virtual bool CanExportLossless(LExportConfig& config) {
    (void)config;
    return false;
  }
  bool HasSize() const { return width > 0 && height > 0; }
};

struct LPanelEntry {
  std::u16string text;
  int64_t tag = 0;
};

struct LPanelList {
  std::vector<LPanelEntry> entries;
  int32_t selected = -1;
  bool enabled = true;

  void Clear() {
    entries.clear();
    selected = -1;
  }
  void Add(std::u16string text, int64_t tag = 0) { entries.push_back({std::move(text), tag}); }
  void Insert(size_t at, std::u16string text, int64_t tag);
  void Remove(size_t at);
  int32_t Find(const std::u16string& text) const;
  // Selects the entry of that text; false (selection kept) when absent.
  bool SelectText(const std::u16string& text);
  std::u16string Text() const { return selected >= 0 ? entries[selected].text : std::u16string(); }
  int64_t Tag() const { return selected >= 0 ? entries[selected].tag : 0; }
  int32_t Count() const { return static_cast<int32_t>(entries.size()); }
};

enum class LPanelVariant { kComputer, kPortable, kStereoscopic, k360 };

// Command ids of the panel (its list changes and the encoder link).
inline constexpr int32_t kPanelPresetChosen = 11100;
inline constexpr int32_t kPanelFormatChosen = 11101;
inline constexpr int32_t kPanelResolutionChosen = 11102;
inline constexpr int32_t kPanelFrameRateChosen = 11103;
inline constexpr int32_t kPanelFitChosen = 11104;
inline constexpr int32_t kPanelEncoderLink = 11040;
inline constexpr int32_t kPanelEncoderButton = 11041;

// The answer of the aspect question.
enum class LAspectAnswer { kProceed = 5000, kMatchContent = 5001, kChangePreview = 5002, kClosed = 0 };

class LFormatPanelModel {
 public:
  LFormatPanelModel(LPanelVariant variant, const char16_t* presetListName, LExportContentInfo* content,
                    LExportConfig* state);
  // The 360 page writes the remembered sizes back, in their order, once.
  ~LFormatPanelModel();
  LFormatPanelModel(const LFormatPanelModel&) = delete;
  LFormatPanelModel& operator=(const LFormatPanelModel&) = delete;

  // Hooks the window sets (tests set doubles); each may be empty, which
  // answers as a cancel.
  std::function<bool(int32_t* width, int32_t* height)> askCustomResolution;
  // rate in/out; constant in/out; hideConstant
  std::function<bool(double* rate, bool* constant, bool hideConstant)> askCustomFrameRate;
  std::function<bool(LExportSettings* settings, int32_t* losslessMode)> runEncoderDialog;
  std::function<bool(const std::u16string& drive)> askLowDiskSpace;
  std::function<LAspectAnswer(int32_t chosenW, int32_t chosenH, int32_t contentW, int32_t contentH)> askAspect;
  std::function<void(const std::u16string& format)> formatChanged;
  // The sources refused a lossless export: the user may open the article.
  std::function<void()> losslessRefused;
  // A refused commit: the list id (11011, 11012, 11013), title and text.
  std::function<void(int32_t listId, const char16_t* title, const char16_t* text)> refuse;

  // The steps of creating the panel (after its lists exist).
  void Init();
  // A list choice or the encoder link.
  void OnCommand(int32_t id);
  void OnUpdateControls();

  void FillAllLists();
  void RefillListsExceptPresets();
  void FillResolutionAndRateLists();
  void FillFormatList();
  void FillFitList();
  void FillSubtitleList();
  void OnFormatChanged();
  void ApplyFileFormat(bool carryBitrates);
  void ApplyNoFormat();
  void FillSizeAndRateLists(const std::vector<std::u16string>* sizes, const std::vector<std::u16string>* rates);
  void FillDvLists();
  void Fill3gpSizes();
  void SelectResolution(int32_t width, int32_t height);
  bool SelectAutoResolution(int32_t width, int32_t height);
  void AddCustomResolution(int32_t width, int32_t height);
  void SelectFrameRate(double rate, bool constant);
  bool SelectAutoFrameRate(double rate, bool smartFirst);
  void AddCustomFrameRate(double rate);
  void RefreshAutoFrameRate(bool replace);
  void UpdateEncoderLink();
  void UpdateSizeEstimate(bool fromControls);
  void SetFreeSpace(const std::u16string& drive, uint32_t freeMB);
  bool ConfirmDiskSpace();

  void SelectPreset(const std::u16string& key);
  void LoadPreset(const std::u16string& key);
  void ApplyPreset(const std::u16string& key);
  void StorePresetSettings(const std::u16string& name);
  void CheckLossless();
  bool ValidateAndCommit(std::u16string* presetKey);
  // The stereoscopic page's choice into the state.
  void GetStereoChoice();

  // The remembered custom sizes as the lists use them.
  LCustomSizes RememberedSizes() const;

  LPanelVariant variant;
  std::u16string presetListName;
  std::u16string presetFolder;  // the list's folder path; empty when it cannot be made
  LExportContentInfo* content;
  LExportConfig* state;
  LExportSettings settings;

  LPanelList presets, formats, resolutions, frameRates, fits, subtitles, stereo;
  bool convertTo3D = false;
  bool changed = false;
  int32_t lastResolutionIndex = 0, lastFrameRateIndex = 0;
  std::u16string savedResolutionText, savedFrameRateText;
  std::u16string encoderLink = u"Advanced Encoder options";
  bool encoderLinkShown = true;
  double estimateMB = 0;
  std::u16string estimateText = u"???";
  uint32_t freeSpaceMB = 0;
  std::u16string freeSpaceDrive;
  std::u16string freeSpaceText = u"??? free on C:";
  int64_t exportedDurationMs = 0;
  int32_t fitMode = 0;
  bool previewAspectRequested = false;
  int32_t requestedWidth = 0, requestedHeight = 0;

 private:
  void StoreRemembered(const LCustomSizes& sizes);
  void AddPresetTable(const struct LExportPresetName* table);
  void ShowCustomPreset();
  bool Is(LOutputType type) const { return settings.outputType == type; }
  void ApplyFrameRateText();
  void ApplyResolutionAndFit();
  void SwitchStoredType(LOutputType type);
  LCustomSizes shownSizes_, asideSizes_;
  std::string storedLine_;  // the values the store holds for the current type
};

// The encoder link text of the settings' output type (the quality name
// where a quality scale stands in for "/ Custom").
std::u16string EncoderLinkText(const LExportSettings& settings);
