// LSubtitlesDialog: the modal subtitle editor. It works on a private copy
// of the project (its own undo states, a recovery text written to the
// autosave file two seconds after each change) and hands the edited
// channels back only when the user leaves with Apply. The list of the
// current channel's subtitles is kept here as rows and mirrored into the
// window's list view when the window exists, so every operation also runs
// without a window (the tests script it that way).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "project/Handles.h"
#include "subtitleui/SubtitleEditorHost.h"
#include "subtitleui/SubtitleFormatPanel.h"
#include "ui/window/BalloonTip.h"
#include "ui/window/WindowBase.h"

class LProject;
class LSequence;
class LSubtitleClip;
class LSubtitleTrack;

// Commands of the editor.
enum : uint16_t {
  kSubCmdShowListMenu = 3002,
  kSubCmdTextChanged = 3004,
  kSubCmdSelectionChanged = 3005,
  kSubCmdSelectAll = 3006,
  kSubCmdSaveSsa = 3008,
  kSubCmdSaveSrt = 3009,
  kSubCmdSaveVtt = 3010,
  kSubCmdChannelChanged = 3011,
  kSubCmdDelete = 3109,
  kSubCmdDeleteAll = 3110,
  kSubCmdLoad = 3111,
  kSubCmdSaveMenu = 3112,
  kSubCmdAdd = 3113,
  kSubCmdMoveUp = 3114,
  kSubCmdMoveDown = 3115,
  kSubCmdUndo = 3116,
  kSubCmdRedo = 3117,
  kSubCmdShow = 3118,
  kSubCmdAutoGenerate = 3119,
  kSubCmdAddChannel = 3121,
  kSubCmdDeleteChannel = 3122,
  kSubCmdSync = 3123,
  kSubTabChanged = 1050,
  kSubAddChannelButton = 1045,
  kSubRemoveChannelButton = 1046,
  kSubListId = 1039,
  kSubTextBoxId = 1040,
  kSubTabStripId = 1041,
  kSubChannelListId = 1044,
};

// Timers (one-shot deadlines on the host's clock).
enum : int32_t {
  kSubTimerSelection = 1000,
  kSubTimerPreview = 1001,
  kSubTimerBalloon = 1002,
  kSubTimerAutosave = 1003,
};

// One row of the list: a subtitle of the current channel.
struct LSubtitleRow {
  LHandle handle = 0;
  int64_t start = 0;
  int64_t end = 0;
  std::u16string startText, endText, text;
  bool selected = false;
};

// The clip preview panel as the editor drives it (marks, cursor, reloads).
// The program's preview panel stands behind it; the editor keeps its own
// marks and cursor when none is given.
class LSubtitlePreview {
 public:
  virtual ~LSubtitlePreview() = default;
  virtual void Reload(LProject& project) = 0;  // a refresh: the working sequence again
  virtual bool IsPlaying() = 0;
};

// The text of a row's "Text" column: lines joined by one space each.
std::u16string JoinSubtitleLines(const std::u16string& text);
// Orders "Start Time" texts with digit runs compared as numbers.
bool NaturalTextLess(const std::u16string& a, const std::u16string& b);
// The extension of a path: from the last "." after the last "/" (empty
// when there is none), at most 259 characters.
std::u16string SubtitlePathExtension(const std::u16string& path);
// The usage counter name of an extension: its letters and digits (1 to 8,
// no dot) or "other".
std::u16string UsageExtension(const std::u16string& extension);
// The preview size for the main window's preview aspect ratio.
void SubtitlePreviewSize(int32_t aspectX, int32_t aspectY, int32_t* width, int32_t* height);

class LSubtitlesDialog : public LWindow {
 public:
  LSubtitlesDialog(const LProject& project, LSubtitleEditorHost* host, int32_t aspectX, int32_t aspectY);
  ~LSubtitlesDialog() override;

  // The hand-back: the main channel's name and the deep copies of the
  // channels into the open project's sequence.
  void CopyChannelsTo(LSequence& sequence) const;

  // Window side.
  void OnInitDialog() override;
  void OnDestroy() override;
  bool OnOK() override;
  bool OnCancel() override;
  void OnHelp() override;
  void OnUpdateControls() override;
  void OnCommand(uint16_t id, uint32_t code) override;
  void Layout(int32_t x, int32_t y, int32_t width, int32_t height) override;
  int32_t DialogProc(uint32_t message, uint64_t wparam, int64_t lparam) override;
  // Key filter: true when the key became a command.
  bool TranslateKey(uint32_t key, bool ctrl, bool shift);
  // Fires the timers whose deadline has passed.
  void RunDueTimers();
  void OnTimer(int32_t id);
  uint64_t TimerDeadline(int32_t id) const;  // 0 when not running

  // Working copy.
  LProject& WorkingProject() { return *working_; }
  LSequence* WorkingSequence() const;
  LSubtitleTrack* CurrentChannel() const;
  LHandle CurrentChannelHandle() const { return currentChannel_; }
  int32_t PreviewWidth() const { return previewWidth_; }
  int32_t PreviewHeight() const { return previewHeight_; }
  bool ShowFlag() const { return showFlag_; }
  bool Modified() const { return modified_; }
  bool Discarded() const { return discarded_; }
  const std::string& RecoveryText() const { return recovery_; }
  int64_t PreviewRefreshCount() const { return previewRefreshes_; }

  // List editing.
  const std::vector<LSubtitleRow>& Rows() const { return rows_; }
  void FillSubtitleList();
  LSubtitleClip* GetSelectedSubtitle() const;
  void SelectRows(const std::vector<int32_t>& rows);  // the user's selection, then the change
  void OnSelectionChanged();
  void TypeText(const std::u16string& text);  // the text box's whole text, as typed
  const std::u16string& EditText() const { return editText_; }
  void OnTextChanged();
  void AddSubtitle();
  void PrepareNewSubtitleRange();
  void DeleteSelectedSubtitles();
  void MoveSubtitleUp();
  void MoveSubtitleDown();
  void PushUndo();
  void Undo();
  void Redo();
  void SetCursor(int64_t ms) { cursor_ = ms; }
  int64_t Cursor() const { return cursor_; }
  int64_t MarkIn() const { return markIn_; }
  int64_t MarkOut() const { return markOut_; }
  void SetMarks(int64_t in, int64_t out) { markIn_ = in, markOut_ = out; }
  void EndMarkDrag(bool inMark);

  // Channels.
  struct ChannelItem {
    LHandle handle;
    std::u16string name;
  };
  const std::vector<ChannelItem>& ChannelItems() const { return channels_; }
  void FillChannelList();
  void AddChannel();
  void DeleteChannel();
  void SelectChannel(int32_t index);  // the user's choice in the channel list
  void OnChannelChanged();
  void SyncWithMainChannel();
  std::u16string ProposeChannelName() const;

  // Files.
  void LoadSubtitleFile();
  void SaveSubtitleFile(const char16_t* extension);

  // Formats.
  LSubtitleFormatPanel& FormatPanel() { return panel_; }
  bool CollectFormatScope(std::vector<LSubtitleClip*>* scope);
  void ApplyFormatSetting(uint16_t id);
  void SetVerticalAlign(uint16_t id);
  void SetHorizontalAlign(uint16_t id);
  void SetScopeMargins(int32_t horizontal, int32_t vertical);
  void SetFormatEditsUndoable(bool on) { formatUndoable_ = on; }
  bool FormatEditsUndoable() const { return formatUndoable_; }

  // Automatic subtitles.
  void AutoGenerateSubtitles();

  // Timers and the recovery text.
  void SchedulePreviewRefresh();
  void RefreshPreview();
  void SaveRecoveryText();
  void SetPreview(LSubtitlePreview* preview) { preview_ = preview; }

 private:
  friend class LSubtitleFormatPanel;
  void StartTimer(int32_t id, uint64_t ms);
  void StopTimer(int32_t id);
  void SortRows();
  int32_t SelectedCount() const;
  int32_t FirstSelected() const;
  void SelectOnly(int32_t row);
  void SetEditText(const std::u16string& text);  // under the programmatic-text flag
  LSubtitleRow MakeRow(const LSubtitleClip& clip) const;
  bool IsPlaying() const { return preview_ && preview_->IsPlaying(); }
  int64_t SequenceLength() const;
  void WriteAutosave();
  void SyncListControl();
  void SyncChannelControl();
  void ShowSaveMenu();
  void ShowListMenu();
  void ShowTypeHereTip();
  void Message(const char16_t* text, const char16_t* caption, LSubtitleIcon icon);

  std::unique_ptr<LProject> working_;
  LSubtitleEditorHost* host_;
  LSubtitlePreview* preview_ = nullptr;
  LSubtitleFormatPanel panel_;
  LHandle currentChannel_ = 0;
  LHandle selectedHandle_ = 0;
  LHandle lastSelected_ = 0;
  bool showFlag_ = true;
  bool formatUndoable_ = false;
  bool keepEditText_ = false;
  bool programmaticText_ = false;
  bool programmaticSelection_ = false;
  bool modified_ = false;
  bool firstChannelNotice_ = true;
  bool destroyed_ = false;
  bool discarded_ = false;
  int32_t previewWidth_ = 1920;
  int32_t previewHeight_ = 1080;
  int32_t tab_ = 0;  // 0 "Text", 1 "Format"
  std::string recovery_;
  std::vector<LSubtitleRow> rows_;
  std::vector<ChannelItem> channels_;
  int32_t channelSelection_ = -1;
  std::u16string editText_;
  int64_t cursor_ = 0, markIn_ = 0, markOut_ = 0;
  int64_t previewRefreshes_ = 0;
  uint64_t deadlines_[4] = {};
  bool syncingControls_ = false;
  LBalloonTip balloon_;
  int32_t laidOutWidth_ = -1, laidOutHeight_ = -1;
};

// Runs the editor modally over the owner; false for a null owner or when
// the user discarded the changes.
bool RunSubtitlesDialog(LSubtitlesDialog* dialog, PlatformWindow owner);
