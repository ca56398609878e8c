/*
 * Holds the state of a subtitle editing session and applies its edits to a private project copy.
 * An edit goes into the working sequence first, then into rows_, which is rebuilt or patched from
 * the current channel's clips, and from there into the list control when a window exists. A
 * selection change flows the other way, into the edit text, the marks, the cursor and the format
 * panel. The rows' selected flags and selectedHandle_ must agree, because together they decide
 * whether typed text changes a clip or creates one. Undo states are pushed before a change, and
 * preview reloads and autosave writes are delayed through one-shot timers.
 */
#include "subtitleui/SubtitlesDialog.h"

#include <algorithm>
#include <new>

#include "base/system/SettingsAccess.h"
#include "base/text/TimeText.h"
#include "platform/Window.h"
#include "platform/WindowInput.h"
#include "platform/WindowPaint.h"
#include "subtitleui/ReplaceFile.h"
#include "project/Project.h"
#include "project/file/ProjectFileWriter.h"
#include "project/sequence/Sequence.h"
#include "project/subtitles/SubtitleClip.h"
#include "project/subtitles/SubtitleTrack.h"
#include "base/text/CharsetConversion.h"

namespace {

constexpr const char16_t* kMainChannelName = u"Main Channel";

std::u16string TimeText(int64_t ms) {
  char16_t text[kTimeTextCapacity] = {};
  FormatTimeMs(ms, text);
  return text;
}

// A stored "\n" (backslash, n) shows as a line break in the text box.
std::u16string ExpandEscapedBreaks(const std::u16string& text) {
  std::u16string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // A backslash at the very end has no partner and is copied as it is. The four stored
    // characters a, backslash, n, b come out as a, CR, LF, b.
    if (text[i] == u'\\' && i + 1 < text.size() && text[i + 1] == u'n') {
      out += u"\r\n";
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace

// Copies each stretch between breaks and puts a space where a break was. Blank lines count too: a,
// CR LF, CR LF, b gives two spaces between a and b, while a break at the start gives a leading
// space.
std::u16string JoinSubtitleLines(const std::u16string& text) {
  std::u16string out;
  size_t i = 0;
  const size_t n = text.size();
  while (i < n) {
    size_t end = i;
    while (end < n && text[end] != u'\r' && text[end] != u'\n') ++end;
    out.append(text, i, end - i);
    if (end >= n) break;
    // One break: CR, LF, CR LF or LF CR.
    size_t next = end + 1;
    // The second character joins the break only if it differs from the first, so LF LF counts as
    // two breaks.
    if (next < n && (text[next] == u'\r' || text[next] == u'\n') && text[next] != text[end]) ++next;
    // A break that ends the text adds no space, so a row never ends in a blank that came from a
    // break.
    if (next < n) out += u' ';
    i = next;
  }
  return out;
}

// Walks both texts together, taking a digit run as one unit where both have one and comparing
// single characters elsewhere.
bool NaturalTextLess(const std::u16string& a, const std::u16string& b) {
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    const bool da = a[i] >= u'0' && a[i] <= u'9', db = b[j] >= u'0' && b[j] <= u'9';
    if (da && db) {
      size_t ei = i, ej = j;
      while (ei < a.size() && a[ei] >= u'0' && a[ei] <= u'9') ++ei;
      while (ej < b.size() && b[ej] >= u'0' && b[ej] <= u'9') ++ej;
      // Leading zeros are passed over, but the last digit always stays, so 000 still counts as 0.
      size_t si = i, sj = j;
      while (si + 1 < ei && a[si] == u'0') ++si;
      while (sj + 1 < ej && b[sj] == u'0') ++sj;
      // Without leading zeros the longer run is the larger number, so nothing is converted and no
      // run can overflow. For 9 against 10 the lengths are 1 and 2, which makes 9 the smaller.
      if (ei - si != ej - sj) return ei - si < ej - sj;
      const int c = a.compare(si, ei - si, b, sj, ej - sj);
      if (c != 0) return c < 0;
      // Equal values go on behind both runs, which may differ in length: 07 and 7 tie here.
      i = ei, j = ej;
      continue;
    }
    if (a[i] != b[j]) return a[i] < b[j];
    ++i, ++j;
  }
  // At least one text is used up. The one with less left sorts first, and two finished texts give
  // false, as the sort requires for equal elements.
  return a.size() - i < b.size() - j;
}

// The height is fixed and the width follows the ratio, rounded down: 4 by 3 gives 4 * 1080 / 3 =
// 1440. The product is formed in 64 bits so that a large ratio cannot overflow it, and a zero on
// either side gives 1920.
void SubtitlePreviewSize(int32_t aspectX, int32_t aspectY, int32_t* width, int32_t* height) {
  *height = 1080;
  *width = aspectX != 0 && aspectY != 0 ? static_cast<int32_t>(int64_t{aspectX} * 1080 / aspectY) : 1920;
}

LSubtitlesDialog::LSubtitlesDialog(const LProject& project, LSubtitleEditorHost* host, int32_t aspectX,
                                   int32_t aspectY)
    : working_(new LProject), host_(host) {
  working_->CopyFrom(project, true);
  working_->scratch = true;
  // WriteAutosave writes to this path and does nothing while it is empty.
  std::copy(std::begin(project.autosavePath), std::end(project.autosavePath), working_->autosavePath);
  panel_.SetEditor(this);
  showFlag_ = project.GetCurrentSequence()->subtitlesEnabled;
  LSequence* sequence = WorkingSequence();
  sequence->cacheIdWithEffects = 0;
  sequence->hdCacheId = 0;
  // Must be set before FillSubtitleList, which finds the clips to list through this handle.
  currentChannel_ = sequence->GetMainSubtitleTrack().handle;
  SubtitlePreviewSize(aspectX, aspectY, &previewWidth_, &previewHeight_);
  if (sequence->GetMainSubtitleTrack().name.IsEmpty()) sequence->GetMainSubtitleTrack().name.Assign(kMainChannelName);
  FillChannelList();
  FillSubtitleList();
}

LSubtitlesDialog::~LSubtitlesDialog() = default;

LSequence* LSubtitlesDialog::WorkingSequence() const { return working_->GetCurrentSequence(); }

// Looks the track up by handle on each call, so no track pointer is kept across an undo or a
// deletion. Callers must expect null, for handle 0 or a channel that is gone.
LSubtitleTrack* LSubtitlesDialog::CurrentChannel() const {
  return currentChannel_ ? WorkingSequence()->FindSubtitleTrack(currentChannel_) : nullptr;
}

int64_t LSubtitlesDialog::SequenceLength() const { return WorkingSequence()->GetLength(); }

// Replaces the target's main clips and its further channels with new objects, so the target shares
// no clip or track object with the working copy, which stays unchanged.
void LSubtitlesDialog::CopyChannelsTo(LSequence& sequence) const {
  const LSequence* from = WorkingSequence();
  LSubtitleTrack& main = sequence.GetMainSubtitleTrack();
  main.name = from->GetMainSubtitleTrack().name;
  main.ClearClips();
  // Copies keep the list order: build the copy back to front.
  std::vector<const LClip*> cues;
  for (const LClip* c = from->GetMainSubtitleTrack().clips; c; c = c->next) cues.push_back(c);
  for (auto it = cues.rbegin(); it != cues.rend(); ++it) {
    LSubtitleClip* copy = new (std::nothrow) LSubtitleClip(*static_cast<const LSubtitleClip*>(*it));
    if (copy) main.PushClip(copy);
  }
  // The target's old channels go before the append, so the copies replace them and do not join
  // them.
  FreeSubtitleTrackList(sequence.subtitleChannels);
  LSubtitleTrack* list = nullptr;
  LSubtitleTrack** tail = &list;
  for (const LSubtitleTrack* t = from->GetSubtitleChannels(); t; t = t->next) {
    LSubtitleTrack* copy = new (std::nothrow) LSubtitleTrack(*t);
    // A copy that could not be allocated is left out. The tail pointer stays where it was, so the
    // chain remains linked.
    if (!copy) continue;
    *tail = copy;
    tail = &copy->next;
  }
  sequence.AppendSubtitleChannels(list);
}

// ---- rows ----

LSubtitleRow LSubtitlesDialog::MakeRow(const LSubtitleClip& clip) const {
  LSubtitleRow row;
  row.handle = clip.handle;
  row.start = WorkingSequence()->GetSubtitleClipStart(clip);
  // The end is exclusive: start 1000 with length 3000 gives 4000, and the last millisecond shown
  // is 3999.
  row.end = row.start + clip.length;
  row.startText = TimeText(row.start);
  row.endText = TimeText(row.end);
  row.text = JoinSubtitleLines(std::u16string(clip.Text().c_str()));
  return row;
}

// Sorts by the displayed start text. The sort is stable, so rows with equal texts keep the order
// they had.
void LSubtitlesDialog::SortRows() {
  std::stable_sort(rows_.begin(), rows_.end(),
                   [](const LSubtitleRow& a, const LSubtitleRow& b) { return NaturalTextLess(a.startText, b.startText); });
}

int32_t LSubtitlesDialog::SelectedCount() const {
  return static_cast<int32_t>(std::count_if(rows_.begin(), rows_.end(), [](const LSubtitleRow& r) { return r.selected; }));
}

int32_t LSubtitlesDialog::FirstSelected() const {
  for (size_t i = 0; i < rows_.size(); ++i) {
    if (rows_[i].selected) return static_cast<int32_t>(i);
  }
  return -1;
}

// An index that matches no row, such as -1, clears the selection. The control is not touched, so
// callers run SyncListControl afterwards.
void LSubtitlesDialog::SelectOnly(int32_t row) {
  for (size_t i = 0; i < rows_.size(); ++i) rows_[i].selected = static_cast<int32_t>(i) == row;
}

// Rebuilds the rows from the clips. A single selection is kept by row position, not by handle, so
// a caller whose clip changes place must select it again by handle.
void LSubtitlesDialog::FillSubtitleList() {
  const int32_t keep = SelectedCount() == 1 ? FirstSelected() : -1;
  rows_.clear();
  if (LSubtitleTrack* channel = CurrentChannel()) {
    for (const LClip* c = channel->clips; c; c = c->next) rows_.push_back(MakeRow(*static_cast<const LSubtitleClip*>(c)));
  }
  SortRows();
  SelectOnly(keep < static_cast<int32_t>(rows_.size()) ? keep : -1);
  SyncListControl();
}

// Goes by selectedHandle_, not by the rows' flags, and finds the clip in the current channel. The
// result is null when no handle is set or the clip no longer exists.
LSubtitleClip* LSubtitlesDialog::GetSelectedSubtitle() const {
  return selectedHandle_ ? WorkingSequence()->FindSubtitleClip(currentChannel_, selectedHandle_) : nullptr;
}

// Indices outside the list are ignored. The change handler is called directly, since
// SyncListControl suppresses the notices of its own refill.
void LSubtitlesDialog::SelectRows(const std::vector<int32_t>& rows) {
  for (auto& r : rows_) r.selected = false;
  for (int32_t i : rows) {
    if (i >= 0 && i < static_cast<int32_t>(rows_.size())) rows_[static_cast<size_t>(i)].selected = true;
  }
  SyncListControl();
  OnSelectionChanged();
}

void LSubtitlesDialog::SetEditText(const std::u16string& text) {
  programmaticText_ = true;
  const bool same = text == editText_;
  // Stored before the box is written, so that a change notice arriving later finds the same text
  // and is dropped in OnCommand.
  editText_ = text;
  // Unchanged text is not written again: the box would report a change.
  if (hwnd && !same) PlatformSetDlgItemText(hwnd, kSubTextBoxId, text.c_str());
  programmaticText_ = false;
}

void LSubtitlesDialog::OnSelectionChanged() {
  if (programmaticSelection_) return;
  panel_.ClearButtons();
  // With no row or several rows selected there is no clip to show, and the next typed text starts
  // a new subtitle.
  if (SelectedCount() != 1) {
    SetEditText(u"");
    markIn_ = markOut_ = 0;
    return;
  }
  const LSubtitleRow& row = rows_[static_cast<size_t>(FirstSelected())];
  selectedHandle_ = row.handle;
  LSubtitleClip* clip = GetSelectedSubtitle();
  if (!row.handle || !clip) return;
  const int64_t start = row.start, end = start + clip->length;
  // OnTextChanged sets keepEditText_ for a clip it has just created, since the box already holds
  // what the user is typing. The flag covers one call.
  if (!keepEditText_) SetEditText(ExpandEscapedBreaks(std::u16string(clip->Text().c_str())));
  keepEditText_ = false;
  // Puts the cursor on the subtitle's last millisecond: start 1000 and length 3000 give 3999.
  // AddSubtitle looks for this position.
  if (end != cursor_ + 1) cursor_ = end - 1;
  markIn_ = start;
  markOut_ = end;
  panel_.ShowSubtitleStyle(clip);
  formatUndoable_ = true;
  lastSelected_ = row.handle;
  if (!IsPlaying()) SchedulePreviewRefresh();
}

void LSubtitlesDialog::TypeText(const std::u16string& text) {
  editText_ = text;
  OnTextChanged();
}

// Both marks are held to the sequence length. Cursor 58000 in a sequence of 60000 with duration
// 3000 gives 58000 to 60000, and a cursor at or past the end gives an empty range.
void LSubtitlesDialog::PrepareNewSubtitleRange() {
  const int64_t length = SequenceLength();
  const int64_t d = ReadSettingInt(u"Settings", u"SubtitleDuration", 3000);
  markIn_ = std::min(cursor_, length);
  markOut_ = std::min(cursor_ + d, length);
}

void LSubtitlesDialog::OnTextChanged() {
  if (programmaticText_) return;
  const bool single = SelectedCount() == 1;
  if (!single) {
    // Pushed before the clip is added, so an undo takes the new subtitle away.
    PushUndo();
    LSubtitleClip* clip = new (std::nothrow) LSubtitleClip;
    if (!clip) return;
    PrepareNewSubtitleRange();
    clip->offset = markIn_;
    clip->in = 0;
    clip->length = clip->out = markOut_ - markIn_;
    const LSubtitleClip* last =
        rows_.empty() ? nullptr : WorkingSequence()->FindSubtitleClip(currentChannel_, rows_.back().handle);
    if (last) {
      // Assigning the style replaces its Text as well, so the new clip's own text is set aside and
      // put back.
      LStringW text = clip->style.Text;
      clip->style = last->style;
      clip->style.Text = text;
      clip->hmargin = last->hmargin;
      clip->vmargin = last->vmargin;
    } else {
      clip->style.TextVerticalAlign = 2;
    }
    selectedHandle_ = clip->handle;
    if (!WorkingSequence()->AddSubtitleClipToTrack(currentChannel_, clip)) {
      // A clip the track refused still belongs to this method, so it is deleted and its handle
      // forgotten.
      delete clip;
      selectedHandle_ = 0;
      return;
    }
  }
  WorkingSequence()->SetSubtitleClipText(currentChannel_, selectedHandle_, editText_.c_str());
  if (single) {
    // Only the text of the row is patched. Its times are unchanged, so no new sort is needed.
    rows_[static_cast<size_t>(FirstSelected())].text = JoinSubtitleLines(editText_);
    SyncListControl();
  } else if (LSubtitleClip* clip = GetSelectedSubtitle()) {
    for (auto& r : rows_) r.selected = false;
    LSubtitleRow row = MakeRow(*clip);
    row.selected = true;
    rows_.push_back(row);
    SortRows();
    keepEditText_ = true;
    SyncListControl();
    OnSelectionChanged();
    SaveRecoveryText();
  }
  // Typing into an existing subtitle pushes no undo state, so this flag is what makes OnCancel ask
  // about such edits.
  modified_ = true;
  SchedulePreviewRefresh();
}

// Creates no clip itself. It clears the selection and the text, and OnTextChanged creates the clip
// when the user types.
void LSubtitlesDialog::AddSubtitle() {
  if (SelectedCount() > 0) {
    for (const LClip* c = CurrentChannel() ? CurrentChannel()->clips : nullptr; c; c = c->next) {
      const auto* s = static_cast<const LSubtitleClip*>(c);
      // A cursor on a subtitle's last millisecond moves one on, so the new subtitle starts where
      // that one ends: with an end of 4000, 3999 becomes 4000.
      if (s->offset + s->out - s->in == cursor_ + 1) {
        ++cursor_;
        break;
      }
    }
  }
  tab_ = 0;
  if (!editText_.empty()) {
    PrepareNewSubtitleRange();
    for (auto& r : rows_) r.selected = false;
    SyncListControl();
    selectedHandle_ = 0;
    SetEditText(u"");
    if (hwnd) PlatformSetFocus(PlatformGetDlgItem(hwnd, kSubTextBoxId));
    SaveRecoveryText();
  } else {
    ShowTypeHereTip();
  }
}

void LSubtitlesDialog::DeleteSelectedSubtitles() {
  if (IsPlaying() || SelectedCount() == 0) return;
  PushUndo();
  int32_t k = -1;
  std::vector<int32_t> selected;
  for (size_t i = 0; i < rows_.size(); ++i) {
    if (rows_[i].selected) selected.push_back(static_cast<int32_t>(i));
  }
  for (int32_t i : selected) WorkingSequence()->DeleteSubtitleClip(currentChannel_, rows_[static_cast<size_t>(i)].handle);
  // The selection goes to the position of the first deleted row, now taken by a later row.
  // Deleting rows 2 and 3 of five leaves three, and row 2 is then the former row 4.
  k = selected[0];
  if (k == 0) k = selected.size() > 1 ? selected[1] : 0;
  selectedHandle_ = 0;
  int32_t left = 0;
  for (const LClip* c = CurrentChannel() ? CurrentChannel()->clips : nullptr; c; c = c->next) ++left;
  for (auto& r : rows_) r.selected = false;
  // Emptied first, so that FillSubtitleList finds no old selection to keep.
  rows_.clear();
  FillSubtitleList();
  if (left > 0) SelectOnly(std::min(k, left - 1));
  SyncListControl();
  SchedulePreviewRefresh();
  SaveRecoveryText();
  OnSelectionChanged();
  if (left == 0) {
    // Follows OnSelectionChanged, which sets both marks to 0 when nothing is selected.
    SetEditText(u"");
    markIn_ = 0;
    markOut_ = 3000;
  }
}

// Swaps the times of two clips and lets the refill sort them into their new places. The test for 0
// or less covers both no selection and the first row.
void LSubtitlesDialog::MoveSubtitleUp() {
  const int32_t r = FirstSelected();
  if (r <= 0) return;
  PushUndo();
  const LHandle moved = rows_[static_cast<size_t>(r)].handle;
  WorkingSequence()->SwapSubtitleClipTimes(currentChannel_, moved, rows_[static_cast<size_t>(r - 1)].handle);
  FillSubtitleList();
  SelectOnly(-1);
  for (auto& row : rows_) row.selected = row.handle == moved;
  SyncListControl();
  SaveRecoveryText();
  OnSelectionChanged();
  // Overrides the cursor OnSelectionChanged left near the subtitle's end, so it must come after
  // that call.
  if (LSubtitleClip* clip = GetSelectedSubtitle()) cursor_ = WorkingSequence()->GetSubtitleClipStart(*clip);
  SchedulePreviewRefresh();
}

void LSubtitlesDialog::MoveSubtitleDown() {
  const int32_t r = FirstSelected();
  if (r < 0 || r >= static_cast<int32_t>(rows_.size()) - 1) return;
  PushUndo();
  const LHandle moved = rows_[static_cast<size_t>(r)].handle;
  WorkingSequence()->SwapSubtitleClipTimes(currentChannel_, moved, rows_[static_cast<size_t>(r + 1)].handle);
  FillSubtitleList();
  for (auto& row : rows_) row.selected = row.handle == moved;
  SyncListControl();
  SaveRecoveryText();
  OnSelectionChanged();
  if (LSubtitleClip* clip = GetSelectedSubtitle()) cursor_ = WorkingSequence()->GetSubtitleClipStart(*clip);
  SchedulePreviewRefresh();
}

void LSubtitlesDialog::EndMarkDrag(bool inMark) {
  PushUndo();
  LSubtitleClip* clip = GetSelectedSubtitle();
  if (!clip) return;
  clip->SetLinkedClip(0);
  clip->offset = markIn_;
  // With in at 0, out equals the length: marks 2000 and 5000 give offset 2000 and length 3000.
  clip->length = clip->out = markOut_ - markIn_;
  clip->in = 0;
  for (auto& row : rows_) {
    if (row.handle != clip->handle) continue;
    if (inMark) {
      row.start = markIn_;
      row.startText = TimeText(markIn_);
    } else {
      row.end = markOut_;
      row.endText = TimeText(markOut_);
    }
  }
  SyncListControl();
  SaveRecoveryText();
  SchedulePreviewRefresh();
}

// Callers push the state before they change anything, so that an undo returns to it.
void LSubtitlesDialog::PushUndo() { working_->PushUndoState(working_->CreateUndoState(u"")); }

void LSubtitlesDialog::Undo() {
  if (working_->GetCurrentIndex() > 0) working_->Undo(previewWidth_, previewHeight_, false);
  FillChannelList();
  // The channel is found again by its position in the rebuilt list, and the rows are then read
  // from it.
  currentChannel_ = channelSelection_ >= 0 ? channels_[static_cast<size_t>(channelSelection_)].handle : 0;
  FillSubtitleList();
  OnSelectionChanged();
  RefreshPreview();
}

void LSubtitlesDialog::Redo() {
  working_->Redo(previewWidth_, previewHeight_, false);
  FillChannelList();
  currentChannel_ = channelSelection_ >= 0 ? channels_[static_cast<size_t>(channelSelection_)].handle : 0;
  FillSubtitleList();
  OnSelectionChanged();
  RefreshPreview();
}

// ---- timers, preview, recovery ----

void LSubtitlesDialog::StartTimer(int32_t id, uint64_t ms) {
  // The timer ids run from 1000 to 1003 and index the four deadlines, so the autosave timer uses
  // slot 3. A new timer id needs a larger array.
  deadlines_[id - kSubTimerSelection] = host_->NowMs() + ms;
  if (hwnd) PlatformSetWindowTimer(hwnd, static_cast<uint64_t>(id), static_cast<uint32_t>(ms));
}

void LSubtitlesDialog::StopTimer(int32_t id) {
  deadlines_[id - kSubTimerSelection] = 0;
  if (hwnd) PlatformKillWindowTimer(hwnd, static_cast<uint64_t>(id));
}

uint64_t LSubtitlesDialog::TimerDeadline(int32_t id) const { return deadlines_[id - kSubTimerSelection]; }

void LSubtitlesDialog::RunDueTimers() {
  const uint64_t now = host_->NowMs();
  for (int32_t id = kSubTimerSelection; id <= kSubTimerAutosave; ++id) {
    const uint64_t due = deadlines_[id - kSubTimerSelection];
    if (due != 0 && due <= now) {
      // Stopped before its handler runs, so a handler that starts the same timer again keeps the
      // new deadline.
      StopTimer(id);
      OnTimer(id);
    }
  }
}

void LSubtitlesDialog::OnTimer(int32_t id) {
  switch (id) {
    case kSubTimerSelection:
      OnSelectionChanged();
      if (rows_.empty()) ShowTypeHereTip();
      break;
    case kSubTimerBalloon:
      DestroyBalloonTip(&balloon_);
      break;
    case kSubTimerPreview:
      RefreshPreview();
      break;
    case kSubTimerAutosave:
      WriteAutosave();
      break;
    default:
      break;
  }
}

// Restarts the wait on each call, so a burst of changes leads to one reload, 50 ms after the last
// of them.
void LSubtitlesDialog::SchedulePreviewRefresh() {
  StopTimer(kSubTimerPreview);
  StartTimer(kSubTimerPreview, 50);
}

void LSubtitlesDialog::RefreshPreview() {
  ++previewRefreshes_;
  if (preview_) preview_->Reload(*working_);
  OnUpdateControls();
  if (hwnd) PlatformInvalidateRect(hwnd, nullptr, false);
}

void LSubtitlesDialog::SaveRecoveryText() {
  LStringA text;
  // The text is built at once and only the disk write waits. If building fails, the previous
  // recovery text stays.
  if (BuildProjectText(*working_, &text, false)) recovery_.assign(text.c_str(), text.length);
  StopTimer(kSubTimerAutosave);
  StartTimer(kSubTimerAutosave, 2000);
}

void LSubtitlesDialog::WriteAutosave() {
  // Written anew beside the file and renamed over it: a failed write keeps
  // the last good autosave, and nobody ever reads half a file.
  if (working_->autosavePath[0] == 0 || recovery_.empty()) return;
  (void)ReplaceFileWithBytes(working_->autosavePath, recovery_.data(), recovery_.size());
}

// ---- apply, cancel ----

bool LSubtitlesDialog::OnOK() {
  WorkingSequence()->RemoveEmptySubtitles();
  // Falls back to the main channel if the current one can no longer be found after the removal.
  if (!WorkingSequence()->FindSubtitleTrack(currentChannel_)) currentChannel_ = WorkingSequence()->GetMainSubtitleTrack().handle;
  return true;
}

bool LSubtitlesDialog::OnCancel() {
  if (working_->CountStates() > 1 || modified_) {
    const char16_t* buttons[] = {u"Save", u"Discard", u"Cancel"};
    const int32_t answer = host_->Ask(u"You have unsaved changes. Save your changes now?", u"Unsaved Changes",
                                      LSubtitleIcon::kQuestion, buttons, 3);
    // The answer is the index of the button: 0 saves, 1 goes on to discard, and anything else
    // keeps the editor open.
    if (answer == 0) return OnOK();  // kept, as with Apply
    if (answer != 1) return false;
  }
  if (preview_) preview_ = nullptr;
  // RunSubtitlesDialog reads this flag and reports false. It is also set when there was nothing to
  // save.
  discarded_ = true;
  return true;
}

void LSubtitlesDialog::Message(const char16_t* text, const char16_t* caption, LSubtitleIcon icon) {
  host_->Ask(text, caption, icon, nullptr, 0);
}
