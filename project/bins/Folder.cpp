/*
 * Creates and copies bin folders, turns a folder into a key=value record and back, and sorts clip
 * types into folder kinds and root folders. Writing and reading use the same keys: the name leaves
 * as URL-escaped UTF-8 and returns through a fixed buffer, while handles travel as 64-bit numbers.
 * The mapping functions at the end keep no state, and the folder kinds they return are themselves
 * clip type numbers.
 */
#include "project/bins/Folder.h"

#include "base/text/CharsetConversion.h"
#include "base/text/Escape.h"
#include "base/text/Format.h"
#include "base/formats/ParamMap.h"
#include "project/RecordValues.h"
#include "project/clips/ClipTypes.h"

LFolder::LFolder() : handle(NewHandle()) {}

// The name passes through a kMaxPath buffer, which bounds its length; a null name becomes an empty
// one.
LFolder::LFolder(const char16_t* folderName, LHandle parentFolder) : handle(NewHandle()), parent(parentFolder) {
  char16_t text[kMaxPath];
  CopyMaxPathW(text, folderName ? folderName : u"");
  name.Assign(text);
}

// The next link is left out, so the copy starts outside any list and must be linked by whoever
// receives it.
LFolder::LFolder(const LFolder& other)
    : handle(other.handle),
      kind(other.kind),
      open(other.open),
      name(other.name),
      parent(other.parent),
      folderType(other.folderType) {}

void LFolder::WriteRecord(LStringA* text) const {
  text->Clear();
  text->Reserve(260);
  AppendFormatStringA(text, "h=%I64d&name=", FormatArgs(handle).data());
  // The name is at most 259 characters and is written whole, so that no
  // multi-byte character is cut in half.
  LUtf8Buf utf8(name);
  UrlEncodeAppendA(text, utf8.text);
  AppendFormatStringA(text, "&hfolder=%I64d&open=%i&type=%i&foldertype=%i",
                      FormatArgs(parent, open ? 1 : 0, kind, folderType).data());
  text->Terminate();
}

int32_t LFolder::ReadRecord(const char* text) {
  LParamMap map;
  map.Parse(text ? text : "");
  RecordUnsigned(map, "h", &handle);
  char16_t nameText[kMaxPath];
  map.GetTextUtf8AsWide("name", u"", nameText);
  name.Assign(nameText);
  open = map.GetBool("open", true);
  kind = RecordInt32(map, "type", 0);
  // The parent is read whole; a 32-bit reading would lose handles past 2^31.
  parent = RecordInt64(map, "hfolder", 0);
  // Needs the parent, so it must follow the hfolder read: a record with open=1 and hfolder=0 still
  // ends up closed.
  if (parent == 0) open = false;
  folderType = RecordInt32(map, "foldertype", 0);
  return 0;
}

int32_t GetFolderKindOfClipType(int32_t type) {
  switch (type) {
    case kClipBlank:
    case kClipImage:
    case kClipText: return 2;
    case kClipVideo:
    case kClipTitle:
    case kClipPlaceholderVideo:
    case kClipImageSequence:
    case kClipJoinedVideo: return 3;
    case kClipAudio:
    case kClipPlaceholderAudio: return 5;
    case kClipSequence: return 6;
    default: return 0;
  }
}

// Accepts a folder kind as well, since 2, 3, 5 and 6 are also the image, video, audio and sequence
// clip types: text gives kind 2, and 2 gives kFolderImages. A joined video passed directly gives
// kFolderUser, while its folder kind 3 gives kFolderVideos.
int32_t GetFolderTypeOfClipType(int32_t type) {
  switch (type) {
    case kClipBlank:
    case kClipImage:
    case kClipText: return kFolderImages;
    case kClipVideo:
    case kClipTitle:
    case kClipPlaceholderVideo:
    case kClipImageSequence: return kFolderVideos;
    case kClipAudio:
    case kClipPlaceholderAudio: return kFolderAudio;
    case kClipSequence: return kFolderSequences;
    default: return kFolderUser;
  }
}

const char16_t* GetRootFolderName(int32_t kind) {
  switch (kind) {
    case 2: return u"Images";
    case 3: return u"Videos";
    case 5: return u"Audio";
    case 6: return u"Sequences";
    default: return nullptr;
  }
}
