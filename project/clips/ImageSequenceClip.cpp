// Image sequence clips.
#include "project/clips/ImageSequenceClip.h"

#include <algorithm>

#include "base/containers/CheckedAlloc.h"
#include "base/text/Format.h"
#include "base/threads/ProgressSink.h"
#include "frame/ImageBuffer.h"
#include "project/ArrayAppend.h"
#include "project/ClipServices.h"
#include "project/RenderNodes.h"
#include "project/clips/ImageClip.h"
#include "project/clips/ImageList.h"

namespace {

// Visits every picture of the list with progress, asking to stop before
// pictures 0, 256, 512, ...: 0 done, 1 cancelled, 2 no list.
template <typename Visit>
int32_t ForEachPicture(const char16_t* listPath, LProgressSink* sink, Visit visit) {
  LImageList list;
  // The list file is read again on every call, so each walk sees its current contents. The strict
  // reading also checks the version and kind.
  if (!ReadImageList(listPath, true, &list)) return 2;
  for (uint64_t i = 0; i < list.names.used; ++i) {
    if (sink) {
      if ((i & 255) == 0 && sink->IsCancelled()) return 1;
      // Reports the share finished before this picture, so it starts at 0 and stays below 1.
      sink->SetProgress(static_cast<double>(i) / static_cast<double>(list.names.used));
    }
    LStringW path;
    ImageListEntryPath(list, i, &path);
    visit(path);
  }
  return 0;
}

// Returns a pointer into the path's own text, dot included as IsCachedStillExtension expects, or
// null without an extension. It is valid only while the path is unchanged.
const char16_t* ExtensionOf(const LStringW& path) {
  const char16_t* dot = nullptr;
  for (const char16_t* p = path.c_str(); *p; ++p) {
    if (*p == u'.') dot = p;
    if (*p == u'/' || *p == u'\\') dot = nullptr;
  }
  return dot;
}

}  // namespace

LClip* LImageSequenceClip::Clone() const { return CheckedNew<LImageSequenceClip>(*this); }

bool LImageSequenceClip::NeedsDecodeCache(const LProject*) const {
  // The visitor cannot stop the walk, so after the first slow format the remaining names are
  // merely passed over. An unreadable list leaves the answer false.
  bool slow = false;
  ForEachPicture(path, nullptr, [&](const LStringW& p) { slow = slow || IsCachedStillExtension(ExtensionOf(p)); });
  return slow;
}

LFrameSourcePtr LImageSequenceClip::CreateSourceNode(LProject*, const LRenderOutput& output, const LRenderSettings&) {
  // GetDimensions and MeasureImages take a non-zero size as known, so after this they keep the
  // output's size and do not measure the pictures.
  width = output.width;
  height = output.height;
  return OpenImageListSource(path, LImageFormat(kPixelBgra32, output.width, output.height));
}

int32_t LImageSequenceClip::MeasureImages(LProgressSink& sink) {
  if (width != 0 || height != 0) return 0;
  int32_t w = 0, h = 0;
  const int32_t result = ForEachPicture(path, &sink, [&](const LStringW& p) {
    int32_t pw = 0, ph = 0;
    if (ReadImageSize(p.c_str(), &pw, &ph)) {
      // Width and height are maximised separately: 100 by 400 and 300 by 200 give 300 by 400, a
      // size no single picture need have. Pictures without a readable header size are left out.
      w = std::max(w, pw);
      h = std::max(h, ph);
    }
  });
  // Stored only after a complete walk; a cancelled one leaves the size unknown, so a later call
  // measures again from the start.
  if (result == 0) {
    width = w;
    height = h;
  }
  return result;
}

void LImageSequenceClip::GetDimensions(int32_t* w, int32_t* h) {
  // Measures without progress or cancelling, and may decode pictures, so the first call can be
  // slow for a long list. If nothing can be measured the size stays 0 by 0 and the next call tries
  // again.
  if (width == 0 && height == 0) {
    int32_t mw = 0, mh = 0;
    ForEachPicture(path, nullptr, [&](const LStringW& p) {
      int32_t pw = 0, ph = 0;
      if (!ReadImageSize(p.c_str(), &pw, &ph)) {
        // No size in the header: the picture itself is decoded.
        LImageBuffer picture;
        if (!LoadImageFile(&picture, p.c_str(), 3000)) return;
        pw = picture.width;
        ph = picture.height;
      }
      mw = std::max(mw, pw);
      mh = std::max(mh, ph);
    });
    width = mw;
    height = mh;
  }
  *w = width;
  *h = height;
}

int32_t LImageSequenceClip::CollectFiles(LArray<LStringW>& files, LProgressSink& sink) const {
  return ForEachPicture(path, &sink, [&](const LStringW& p) {
    // Searches everything already in files, including paths added by other clips, so one file used
    // several times is listed once. The comparison is exact, case included.
    for (uint64_t i = 0; i < files.used; ++i)
      if (files[i].length == p.length && std::char_traits<char16_t>::compare(files[i].c_str(), p.c_str(), p.length) == 0)
        return;
    AppendToArray(files, p);
  });
}

int32_t LImageSequenceClip::GetFrameRate(double* rate, double* scale) const {
  *rate = frameRate;
  *scale = frameRate;
  return 1;
}

void LImageSequenceClip::GetInfoName(int32_t index, LStringW* name) const {
  name->Assign(index == 0 ? u"Frame rate (FPS)" : index == 1 ? u"Number of images" : u"");
}

void LImageSequenceClip::GetInfoValue(int32_t index, LStringW* value) const {
  // An index other than 0 or 1 leaves the value empty.
  value->Clear();
  if (index == 0) AppendFormatString(value, u"%.2f", FormatArgs(frameRate).data());
  if (index == 1) AppendFormatString(value, u"%I64u", FormatArgs(imageCount).data());
  value->Terminate();
}
