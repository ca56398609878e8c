#include "main/ProjectServices.h"

#include "base/containers/CheckedAlloc.h"
#include "base/threads/WorkerProject.h"
#include "project/Project.h"
#include "project/clips/BlankClip.h"
#include "project/clips/TextClip.h"
#include "project/file/MovieMakerMapping.h"

namespace {

LProject* CreateEmptyProject() { return CheckedNew<LProject>(); }

void DestroyProject(LProject* project) { delete project; }

// The restored state's sequences take their lengths again, and the cache
// ids whose frames no longer fit it are renewed.
void RefreshAfterUndo(LProject& project, int32_t aspectWidth, int32_t aspectHeight, bool renewIds) {
  project.RefreshAllSequences();
  project.RenewCacheIds(aspectWidth, aspectHeight, renewIds);
}

LTextClip* AsText(LClip& clip) { return dynamic_cast<LTextClip*>(&clip); }

// What a Movie Maker title sets on its text clip, and the colour of the
// blank clip it becomes on the main track.
class LMovieMakerTextServices final : public LMovieMakerClipServices {
 public:
  void SetTextBackgroundUse(LClip& clip, int32_t mode) override {
    if (LTextClip* text = AsText(clip)) text->look.backgroundMode = mode;
  }

  void ApplyTextStyle(LClip& clip, const LMovieMakerTitleStyle& style) override {
    LTextClip* text = AsText(clip);
    if (!text) return;
    LRichText& document = text->document;
    document.Clear();
    document.SetColour(0, style.textColour);
    document.AddFormatRun(0, kRunColour, 0);
    document.AddFormatRun(0, kRunSize, style.size * 2);  // half-points
    text->look.horizontalAlign = style.alignment;
    text->look.verticalAlign = 0;
    document.SetFontName(0, style.fontName);
    document.AddFormatRun(0, kRunFont, 0);
    document.text.Assign(style.text.c_str());
    text->MarkModified();
  }

  void SetTextBackgroundColour(LClip& clip, uint32_t colour) override {
    if (LTextClip* text = AsText(clip)) text->look.backgroundColour = static_cast<int32_t>(colour);
  }

  void SetBlankColour(LClip& clip, uint32_t colour) override {
    auto* blank = dynamic_cast<LBlankClip*>(&clip);
    if (!blank) return;
    blank->blankType = kBlankSolid;
    blank->colour = colour;
  }
};

}  // namespace

void RegisterProjectServices() {
  SetWorkerProjectFactory(CreateEmptyProject, DestroyProject);
  SetProjectRefreshHook(RefreshAfterUndo);
  static LMovieMakerTextServices movieMaker;
  SetMovieMakerClipServices(&movieMaker);
}
