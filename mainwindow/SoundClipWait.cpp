#include "mainwindow/SoundClipWait.h"

#include <cstddef>

namespace {

void BeginWork(LProgressSink* sink) {
  sink->SetText(u"Processing Sound Clips...", 0);
  sink->SetText(u"Please wait...", 1);
  sink->SetIndeterminate();
}

// One slice: 0 to look again (signalled or the slice ended), else the end
// of the work (1 cancelled, or the failure's code).
int32_t WaitSlice(LProgressSink* sink, LWaitHandle event) {
  const LWaitResult r = sink->WaitForHandle(event, kSoundWaitSliceMs);
  if (r == LWaitResult::kSignalled || r == LWaitResult::kTimedOut) return sink->IsCancelled() ? 1 : 0;
  return WaitResultCode(r);
}

}  // namespace

int32_t* WaitForSoundClipsInList(int32_t* result, LProgressSink* sink, LPendingSoundList* list) {
  BeginWork(sink);
  *result = 0;
  std::size_t first = 0;
  while (first < list->handles.size()) {
    int64_t sound = 0;
    if (!list->states->ResolveSoundClip(list->handles[first], &sound) ||
        !list->states->IsSoundClipPending(sound)) {
      ++first;  // nothing to wait for: the entry is done
      continue;
    }
    *result = WaitSlice(sink, list->event);
    if (*result) break;
  }
  list->handles.erase(list->handles.begin(), list->handles.begin() + static_cast<std::ptrdiff_t>(first));
  return result;
}

int32_t* WaitForSoundClipsOfSequence(int32_t* result, LProgressSink* sink, LSoundClipStates* states,
                                     int64_t sequence, LWaitHandle event) {
  BeginWork(sink);
  *result = 0;
  while (states->IsSequenceAudioPending(sequence)) {
    *result = WaitSlice(sink, event);
    if (*result) break;
  }
  return result;
}
