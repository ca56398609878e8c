// Automatic subtitles: the speech of the working sequence becomes subtitles
// of the current channel, near duplicates removed.
#include <algorithm>
#include <cstdlib>
#include <new>

#include "project/Project.h"
#include "project/sequence/Sequence.h"
#include "project/subtitles/SubtitleClip.h"
#include "project/subtitles/SubtitleTrack.h"
#include "subtitleui/SubtitlesDialog.h"

namespace {

LSubtitleSpeechJob g_speechJob = nullptr;

}  // namespace

void SetSubtitleSpeechJob(LSubtitleSpeechJob job) { g_speechJob = job; }
LSubtitleSpeechJob GetSubtitleSpeechJob() { return g_speechJob; }

void LSubtitlesDialog::AutoGenerateSubtitles() {
  LSpeechTranscript result;
  const int32_t code = host_->RunSpeechJob(*working_, &result);
  if (code == 2) {
    Message(u"Failed to generate subtitles using voice recognition", u"Error", LSubtitleIcon::kError);
    return;
  }
  if (code != 0) return;
  if (result.segments.empty()) {
    Message(u"Could not recognize any voice in the input sequence", u"Auto Generate Subtitles", LSubtitleIcon::kWarning);
    return;
  }
  if (!CurrentChannel()) return;
  PushUndo();
  LSequence* sequence = WorkingSequence();
  for (const LSpeechSegment& segment : result.segments) {
    LSubtitleClip* clip = new (std::nothrow) LSubtitleClip;
    if (!clip) continue;
    PrepareNewSubtitleRange();
    clip->offset = segment.start;
    clip->in = 0;
    clip->length = clip->out = segment.end - segment.start;
    if (clip->thumbnailPosition > clip->length) clip->thumbnailPosition = -1;
    const int64_t size = static_cast<int64_t>(result.text.size());
    const int64_t first = std::clamp<int64_t>(segment.first, 0, size);
    const int64_t count = std::clamp<int64_t>(segment.count, 0, size - first);
    clip->SetText(result.text.substr(static_cast<size_t>(first), static_cast<size_t>(count)).c_str());
    if (!sequence->AddSubtitleClipToTrack(currentChannel_, clip)) {
      delete clip;
      continue;
    }
    rows_.push_back(MakeRow(*clip));
  }
  // Near duplicates: neighbouring rows with equal texts whose starts and
  // ends both lie less than a second apart keep only the later row. The
  // pass compares row i with row i + 1, so it stops at the last pair.
  SortRows();
  const size_t n = rows_.size();
  for (size_t i = 0; i + 1 < n; ++i) {
    LSubtitleClip* a = sequence->FindSubtitleClip(currentChannel_, rows_[i].handle);
    LSubtitleClip* b = sequence->FindSubtitleClip(currentChannel_, rows_[i + 1].handle);
    if (!a || !b || !a->Text().Equals(b->Text())) continue;
    const int64_t endA = a->offset + a->out - a->in, endB = b->offset + b->out - b->in;
    if (std::llabs(a->offset - b->offset) < 1000 && std::llabs(endA - endB) < 1000) {
      sequence->DeleteSubtitleClip(currentChannel_, rows_[i].handle);
    }
  }
  FillSubtitleList();
  SaveRecoveryText();
  SchedulePreviewRefresh();
}
