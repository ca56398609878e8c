// A clip's bookmark list: newest first, with the bookmark last found
// remembered by the link in front of it so that it can be removed.
#include <new>

#include "base/containers/CheckedAlloc.h"
#include "project/clips/Clip.h"

void LClip::AddBookmark(const char16_t* bookmarkName, int64_t position, uint32_t colour) {
  auto* node = new (std::nothrow) LClipBookmark;
  if (!node) {
    ReportAllocationFailure();
    return;
  }
  CopyMaxPathW(node->name, bookmarkName);
  node->position = position;
  node->colour = colour;
  node->next = bookmarks;
  bookmarks = node;
  // A remembered head link now sits in front of the new node; keep it on
  // the bookmark that was found.
  if (foundBookmarkLink == &bookmarks) foundBookmarkLink = &node->next;
}

bool LClip::FindBookmark(const LClipBookmark& bookmark) {
  for (LClipBookmark** link = &bookmarks; *link; link = &(*link)->next) {
    const LClipBookmark* b = *link;
    if (b->position == bookmark.position && b->colour == bookmark.colour && StrCompareW(b->name, bookmark.name) == 0) {
      foundBookmarkLink = link;
      return true;
    }
  }
  foundBookmarkLink = nullptr;
  return false;
}

bool LClip::FindBookmarkAt(int64_t position) {
  for (LClipBookmark** link = &bookmarks; *link; link = &(*link)->next) {
    if ((*link)->position == position) {
      foundBookmarkLink = link;
      return true;
    }
  }
  foundBookmarkLink = nullptr;
  return false;
}

void LClip::RemoveFoundBookmark() {
  if (foundBookmarkLink && *foundBookmarkLink) {
    LClipBookmark* node = *foundBookmarkLink;
    *foundBookmarkLink = node->next;
    delete node;
  }
  foundBookmarkLink = nullptr;
}
