// The channel row of the subtitle editor: the channel list, adding,
// deleting and switching channels, and syncing a channel's start times with
// the main channel.
#include <new>
#include <unordered_set>

#include "base/text/TextCompare.h"
#include "base/text/TimeText.h"
#include "project/Project.h"
#include "project/sequence/Sequence.h"
#include "project/subtitles/SubtitleClip.h"
#include "project/subtitles/SubtitleTrack.h"
#include "subtitleui/SubtitlesDialog.h"
#include "subtitleui/SubtitleRows.h"

namespace {

}  // namespace

// Rebuilds the list as the main track followed by the added channels in their chain order, so
// index 0 is the main channel. The row shown follows currentChannel_, and a handle found in no
// entry leaves the selection on row 0. Callers therefore set currentChannel_ before calling this.
void LSubtitlesDialog::FillChannelList() {
  channels_.clear();
  const LSequence* sequence = WorkingSequence();
  channels_.push_back({sequence->GetMainSubtitleTrack().handle, sequence->GetMainSubtitleTrack().name.c_str()});
  for (const LSubtitleTrack* t = sequence->GetSubtitleChannels(); t; t = t->next) channels_.push_back({t->handle, t->name.c_str()});
  channelSelection_ = 0;
  for (size_t i = 0; i < channels_.size(); ++i) {
    if (channels_[i].handle == currentChannel_) channelSelection_ = static_cast<int32_t>(i);
  }
  SyncChannelControl();
}

// Tries "Untitled", then "Untitled 1", "Untitled 2" and so on until no listed name matches,
// ignoring case. With "untitled" and "Untitled 1" present it gives "Untitled 2". It reads
// channels_, so that list must be current.
std::u16string LSubtitlesDialog::ProposeChannelName() const {
  std::u16string proposal = u"Untitled";
  for (int32_t count = 1;; ++count) {
    bool taken = false;
    for (const auto& item : channels_) taken = taken || TextEqualsNoCase(item.name.c_str(), proposal.c_str());
    if (!taken) return proposal;
    proposal = u"Untitled " + DecimalText(count);
  }
}

void LSubtitlesDialog::AddChannel() {
  if (firstChannelNotice_ && !WorkingSequence()->GetSubtitleChannels()) {
    Message(u"MKV is the recommended export format for multiple subtitle channels.", u"Multiple Subtitle Channels",
            LSubtitleIcon::kInfo);
  }
  // Cleared whether or not the message was shown, so later adds skip the check.
  firstChannelNotice_ = false;
  std::u16string name = ProposeChannelName();
  // A cancelled or empty name leaves before the undo push, so giving up adds no undo step.
  if (!host_->AskChannelName(&name) || name.empty()) return;
  currentChannel_ = channelSelection_ >= 0 ? channels_[static_cast<size_t>(channelSelection_)].handle : 0;
  PushUndo();
  LSubtitleTrack* channel = new (std::nothrow) LSubtitleTrack;
  if (!channel) return;
  channel->name.Assign(name.c_str());
  // A second pointer goes to the append, which keeps channel at hand for reading the handle of the
  // new track afterwards.
  LSubtitleTrack* list = channel;
  WorkingSequence()->AppendSubtitleChannels(list);
  currentChannel_ = channel->handle;
  FillChannelList();
  SetEditText(u"");
  selectedHandle_ = 0;
  FillSubtitleList();
  SchedulePreviewRefresh();
}

void LSubtitlesDialog::DeleteChannel() {
  LSequence* sequence = WorkingSequence();
  if (currentChannel_ == sequence->GetMainSubtitleTrack().handle) {
    Message(u"Can not delete the main subtitle channel!", u"Unable to delete", LSubtitleIcon::kError);
    return;
  }
  PushUndo();
  // Fetched again after the undo push, so the edit works on the sequence that is current then and
  // not on the pointer read before it.
  sequence = WorkingSequence();
  LSubtitleTrack* previous = nullptr;
  // previous trails one track behind, so the match can be unlinked from its predecessor, or from
  // the head of the chain when it comes first.
  for (LSubtitleTrack* t = sequence->subtitleChannels; t; previous = t, t = t->next) {
    if (t->handle != currentChannel_) continue;
    (previous ? previous->next : sequence->subtitleChannels) = t->next;
    // Cut from its followers before the free, which takes a whole list; otherwise the channels
    // behind the deleted one would go with it.
    t->next = nullptr;
    FreeSubtitleTrackList(t);
    break;
  }
  currentChannel_ = sequence->GetMainSubtitleTrack().handle;
  FillChannelList();
  SetEditText(u"");
  selectedHandle_ = 0;
  FillSubtitleList();
  SchedulePreviewRefresh();
}

void LSubtitlesDialog::SelectChannel(int32_t index) {
  // An index outside the list becomes -1, which OnChannelChanged turns into handle 0. With three
  // channels, 2 is kept and 3 gives -1.
  channelSelection_ = index >= 0 && index < static_cast<int32_t>(channels_.size()) ? index : -1;
  OnChannelChanged();
}

void LSubtitlesDialog::OnChannelChanged() {
  currentChannel_ = channelSelection_ >= 0 ? channels_[static_cast<size_t>(channelSelection_)].handle : 0;
  SetEditText(u"");
  selectedHandle_ = 0;
  for (auto& r : rows_) r.selected = false;
  FillSubtitleList();
  SchedulePreviewRefresh();
}

// Gives the current channel an empty subtitle at each main channel start it lacks, with the main
// clip's length. Starts are compared as formatted text, so two times that print alike count as
// one.
void LSubtitlesDialog::SyncWithMainChannel() {
  PushUndo();
  const int32_t keep = SelectedCount() == 1 ? FirstSelected() : -1;
  LSequence* sequence = WorkingSequence();
  // The starts already listed, looked up in one step each: a channel of
  // thousands of cues syncs in linear time.
  std::unordered_set<std::u16string> starts;
  for (const auto& row : rows_) starts.insert(row.startText);
  // The main clips are gathered before any is added, so the walk never runs along a chain that the
  // loop below is extending.
  std::vector<const LSubtitleClip*> mains;
  for (const LClip* c = sequence->GetMainSubtitleTrack().clips; c; c = c->next) mains.push_back(static_cast<const LSubtitleClip*>(c));
  for (const LSubtitleClip* m : mains) {
    const int64_t t = sequence->GetSubtitleClipStart(*m);
    char16_t text[kTimeTextCapacity] = {};
    FormatTimeMs(t, text);
    // insert reports false for a start already present, which skips both listed cues and a second
    // main clip at the same start.
    if (!starts.insert(text).second) continue;
    LSubtitleClip* clip = new (std::nothrow) LSubtitleClip;
    if (!clip) continue;
    // A main clip starting at 5000 with length 2000 gives offset 5000, in 0, and out and length
    // 2000.
    clip->offset = t;
    clip->in = 0;
    clip->length = clip->out = m->length;
    // The look comes from the last row. New rows are appended below, so the next clip copies from
    // the one just made, and only the style and margins carry over, not the text.
    const LSubtitleClip* last = rows_.empty() ? nullptr : sequence->FindSubtitleClip(currentChannel_, rows_.back().handle);
    if (last) {
      clip->style = last->style;
      clip->style.Text.Clear();
      clip->hmargin = last->hmargin;
      clip->vmargin = last->vmargin;
    } else {
      clip->style.TextVerticalAlign = 2;
    }
    clip->style.Text.Clear();
    if (!sequence->AddSubtitleClipToTrack(currentChannel_, clip)) {
      // The track did not take the clip, so it is still owned here and must be freed.
      delete clip;
      continue;
    }
    LSubtitleRow row = MakeRow(*clip);
    rows_.push_back(row);
  }
  SortRows();
  SelectOnly(keep < static_cast<int32_t>(rows_.size()) ? keep : -1);
  SyncListControl();
  OnSelectionChanged();
  SchedulePreviewRefresh();
}
