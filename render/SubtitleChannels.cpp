/*
 * Keeps subtitle cues in singly linked lists owned by their channels. AddCue inserts by start
 * time, and copying rebuilds a list node by node, so the copy shares no cue or picture with its
 * origin.
 */
#include "render/SubtitleChannels.h"

#include "base/containers/CheckedAlloc.h"

void ClearTextImageList(LSubtitleChannelCue*& head) {
  while (head) {
    LSubtitleChannelCue* next = head->next;
    delete head;
    head = next;
  }
}

LSubtitleChannelCue* LSubtitleChannel::AddCue(int64_t start, int64_t end, int32_t a, int32_t b, int32_t c, int32_t d,
                                       int64_t e, int64_t f, int32_t g) {
  auto* cue = CheckedNew<LSubtitleChannelCue>();
  if (!cue) return nullptr;
  cue->start = start;
  cue->end = end;
  cue->valueA = a;
  cue->valueB = b;
  cue->valueD = d;
  cue->valueC = c;
  cue->valueE = e;
  cue->valueF = f;
  cue->valueG = g;
  // Walking the links instead of the nodes lets one insertion serve the head, middle and tail.
  // With starts 100, 200 and 300, a new cue at 200 goes in before 300.
  LSubtitleChannelCue** link = &cues;
  while (*link && (*link)->start <= start) link = &(*link)->next;
  cue->next = *link;
  *link = cue;
  return cue;
}

bool LSubtitleChannel::CopyFrom(const LSubtitleChannel& other) {
  // The old cues are freed before the other channel is read, so other must be a different channel.
  ClearTextImageList(cues);
  bool complete = true;
  LSubtitleChannelCue** tail = &cues;
  for (const LSubtitleChannelCue* c = other.cues; c; c = c->next) {
    auto* copy = CheckedNew<LSubtitleChannelCue>();
    if (!copy) {
      complete = false;
      break;
    }
    copy->start = c->start;
    copy->end = c->end;
    copy->text.Assign(c->text.c_str());
    copy->valueE = c->valueE;
    copy->valueF = c->valueF;
    copy->valueA = c->valueA;
    copy->valueB = c->valueB;
    copy->valueD = c->valueD;
    copy->valueC = c->valueC;
    copy->flag = c->flag;
    copy->valueG = c->valueG;
    copy->flag2 = c->flag2;
    if (c->picture) {
      copy->picture.reset(CheckedNew<LImageBuffer>());
      // A picture that cannot be copied costs the cue its picture, not its place: hasPicture
      // becomes 0 and the result still counts as complete.
      if (!copy->picture || !copy->picture->CopyFrom(*c->picture)) copy->picture.reset();
    }
    copy->hasPicture = copy->picture ? c->hasPicture : 0;
    *tail = copy;
    tail = &copy->next;
  }
  id = other.id;
  language[0] = other.language[0];
  language[1] = other.language[0] ? other.language[1] : 0;
  language[2] = 0;
  name.Assign(other.name.c_str());
  int i = 0;
  // Stopping at 259 leaves room for the terminator in the 260-character array.
  for (; i < 259 && other.title[i]; ++i) title[i] = other.title[i];
  title[i] = 0;
  return complete;
}

void LSubtitleChannelList::Assign(const LSubtitleChannelList& other) {
  entries.clear();
  for (const auto& e : other.entries) {
    std::unique_ptr<LSubtitleChannel> copy(CheckedNew<LSubtitleChannel>());
    if (!copy) break;
    // The result is not checked, so a channel with part of its cues is still added.
    copy->CopyFrom(*e);
    entries.push_back(std::move(copy));
  }
}
