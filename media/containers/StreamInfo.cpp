/*
 * Builds and frees the singly linked stream lists. Each append allocates and fills a node before
 * linking it, so a failed allocation leaves the list as it was.
 */
#include "media/containers/StreamInfo.h"

#include "base/containers/CheckedAlloc.h"
#include "base/containers/LinkedList.h"

namespace {

template <typename Node>
void AppendNode(Node*& head, Node* node) {
  // Following the address of each link makes an empty list an ordinary case: the node is then
  // stored in head itself.
  Node** tail = &head;
  while (*tail) tail = &(*tail)->next;
  *tail = node;
}

}  // namespace

bool AppendVideoStreamInfo(LVideoStreamInfo*& head, int32_t width, int32_t height) {
  auto* node = CheckedNew<LVideoStreamInfo>();
  if (!node) return false;
  node->width = width;
  node->height = height;
  AppendNode(head, node);
  return true;
}

bool AppendAudioStreamInfo(LAudioStreamInfo*& head, uint32_t channels, uint32_t sampleRate, int32_t streamId,
                           const char16_t* language) {
  auto* node = CheckedNew<LAudioStreamInfo>();
  if (!node) return false;
  node->channels = channels;
  node->sampleRate = sampleRate;
  node->streamId = streamId;
  // Stops after 259 characters, leaving the array's last zero as terminator.
  for (int i = 0; language && language[i] && i < 259; ++i) node->language[i] = language[i];
  AppendNode(head, node);
  return true;
}

void FreeStreamInfoList(LVideoStreamInfo*& head) { FreeList(head); }
void FreeStreamInfoList(LAudioStreamInfo*& head) { FreeList(head); }
