// The editor's format setters: a change on the Format page reaches every
// subtitle of the format scope at once and becomes the style of new
// subtitles through section "SubtitleSettings".
#include <algorithm>
#include <unordered_set>

#include "base/system/SettingsAccess.h"
#include "project/Project.h"
#include "project/sequence/Sequence.h"
#include "project/subtitles/SubtitleClip.h"
#include "project/subtitles/SubtitleTrack.h"
#include "subtitleui/SubtitlesDialog.h"

namespace {

constexpr const char16_t* kSection = u"SubtitleSettings";

void WriteFlag(const char16_t* name, bool on) { WriteSettingString(kSection, name, on ? u"1" : u"0"); }

}  // namespace

// Gathers the clips a format change applies to. False means there is no channel; an empty scope
// still returns true, so callers that care must test for it. The pointers refer to the track's own
// clips and must not be kept once the track changes.
bool LSubtitlesDialog::CollectFormatScope(std::vector<LSubtitleClip*>* scope) {
  scope->clear();
  LSubtitleTrack* channel = CurrentChannel();
  if (!channel) return false;
  if (panel_.values.scope == 0) {
    // The cast is unchecked and relies on the channel's list holding subtitle clips only.
    for (LClip* c = channel->clips; c; c = c->next) scope->push_back(static_cast<LSubtitleClip*>(c));
    return true;
  }
  std::unordered_set<LHandle> seen;
  for (const auto& row : rows_) {
    // Rows can share a handle, and the set makes sure its clip is collected once. Testing the
    // selection first matters: an unselected row must not mark the handle as seen and hide a
    // selected one.
    if (!row.selected || !seen.insert(row.handle).second) continue;
    // A row whose handle the channel does not find is skipped.
    if (LSubtitleClip* clip = channel->FindClip(row.handle) ? static_cast<LSubtitleClip*>(channel->FindClip(row.handle)) : nullptr) {
      scope->push_back(clip);
    }
  }
  return true;
}

void LSubtitlesDialog::ApplyFormatSetting(uint16_t id) {
  // Taken before any clip is touched. ShowSubtitleStyle switches this off while it loads a style,
  // so merely selecting a subtitle records nothing here for its numbers.
  if (formatUndoable_) PushUndo();
  std::vector<LSubtitleClip*> scope;
  if (!CollectFormatScope(&scope)) return;
  const LFormatControlValues& v = panel_.values;
  // With no clips in scope only the face goes on, because its setting is stored for new subtitles
  // even then.
  if (scope.empty() && id != kFmtFaceChanged) return;
  bool changed = false;
  // Sets only the clips that differ and notes whether there were any. That flag decides whether
  // the setting is written and whether the recovery text and preview are renewed.
  auto apply = [&](auto differs, auto set) {
    for (LSubtitleClip* clip : scope) {
      if (!differs(*clip)) continue;
      set(*clip);
      changed = true;
    }
  };
  switch (id) {
    case kFmtSizeSpin:
    case 4000: {
      const int32_t size = v.size;
      apply([&](const LSubtitleClip& c) { return c.style.TextHeightPercent != size; },
            [&](LSubtitleClip& c) { c.style.TextHeightPercent = size; });
      if (changed) WriteSettingInt(kSection, u"TextHeightPercent", size);
      break;
    }
    case kFmtBackOpacitySpin:
    case 4001: {
      // Converted once to the stored form, so clips are compared by their byte: 50 percent is 127.
      const uint8_t opacity = OpacityFromPercent(v.backOpacity);
      apply([&](const LSubtitleClip& c) { return c.style.TextBackOpacity != opacity; },
            [&](LSubtitleClip& c) { c.style.TextBackOpacity = opacity; });
      if (changed) WriteSettingInt(kSection, u"TextBackOpacity", opacity);
      break;
    }
    case kFmtHMarginSpin:
    case 4002:
      // Margins go to the clips only; unlike size or opacity they are not stored as a setting for
      // new subtitles.
      apply([&](const LSubtitleClip& c) { return c.hmargin != v.hmargin; }, [&](LSubtitleClip& c) { c.hmargin = v.hmargin; });
      break;
    case kFmtVMarginSpin:
    case 4003:
      apply([&](const LSubtitleClip& c) { return c.vmargin != v.vmargin; }, [&](LSubtitleClip& c) { c.vmargin = v.vmargin; });
      break;
    case kFmtBold: {
      // These are the two weights the page writes, so switching bold off turns a clip's 600 into
      // 400.
      const int32_t weight = v.bold ? 700 : 400;
      apply([&](const LSubtitleClip& c) { return c.style.TextWeight != weight; },
            [&](LSubtitleClip& c) { c.style.TextWeight = weight; });
      if (changed) WriteSettingInt(kSection, u"TextWeight", weight);
      break;
    }
    case kFmtItalic:
      apply([&](const LSubtitleClip& c) { return c.style.TextItalic != v.italic; },
            [&](LSubtitleClip& c) { c.style.TextItalic = v.italic; });
      if (changed) WriteFlag(u"TextItalic", v.italic);
      break;
    case kFmtUnderline:
      apply([&](const LSubtitleClip& c) { return c.style.TextUnderline != v.underline; },
            [&](LSubtitleClip& c) { c.style.TextUnderline = v.underline; });
      if (changed) WriteFlag(u"TextUnderline", v.underline);
      break;
    case kFmtFaceChanged: {
      const std::u16string face = v.face.substr(0, 259);
      for (LSubtitleClip* clip : scope) clip->style.SetFace(face.c_str());
      // The face is set without comparing, and the change counts even for an empty scope, so the
      // code after the switch runs each time.
      changed = true;
      WriteSettingString(kSection, u"TextFace", face.c_str());
      break;
    }
    case kFmtShowOutline:
      // The shown colour travels with the check box: a clip that already has an outline still
      // counts as different when its colour does, and it receives both values.
      apply([&](const LSubtitleClip& c) { return c.style.TextBorder != v.outline || c.style.TextBorderColor != v.outlineColor; },
            [&](LSubtitleClip& c) {
              c.style.TextBorder = v.outline;
              c.style.TextBorderColor = v.outlineColor;
            });
      if (changed) {
        WriteFlag(u"TextBorder", v.outline);
        WriteSettingInt(kSection, u"TextBorderColor", v.outlineColor);
      }
      break;
    case kFmtShowShadow:
      apply([&](const LSubtitleClip& c) { return c.style.TextShadow != v.shadow; },
            [&](LSubtitleClip& c) { c.style.TextShadow = v.shadow; });
      if (changed) WriteFlag(u"TextShadow", v.shadow);
      break;
    case kFmtShowBackground:
      apply(
          [&](const LSubtitleClip& c) {
            // Applying the background also resets rounding to 0, so a clip with the right flag and
            // colour but rounded corners is still changed.
            return c.style.TextBackground != v.background || c.style.TextBackColor != v.backColor ||
                   c.style.TextRoundedBackground != 0.0f;
          },
          [&](LSubtitleClip& c) {
            c.style.TextBackground = v.background;
            c.style.TextBackColor = v.backColor;
            c.style.TextRoundedBackground = 0.0f;
          });
      if (changed) {
        WriteFlag(u"TextBackground", v.background);
        WriteSettingInt(kSection, u"TextBackColor", v.backColor);
      }
      break;
    default:
      return;
  }
  if (!changed) return;
  SaveRecoveryText();
  SchedulePreviewRefresh();
}

// Takes a button id and stores its index, 1018 to 1020 becoming 0 to 2, in the panel and in each
// clip of the scope. Undo, preview and recovery text are left to the caller; PressAlignmentButton
// handles all three.
void LSubtitlesDialog::SetVerticalAlign(uint16_t id) {
  std::vector<LSubtitleClip*> scope;
  if (!CollectFormatScope(&scope)) return;
  panel_.ClearVerticalAlignButtons();
  panel_.values.vAlign = id - kFmtAlignTop;
  panel_.PushToControls();
  for (LSubtitleClip* clip : scope) clip->style.TextVerticalAlign = id - kFmtAlignTop;
}

// The horizontal counterpart, with ids 1021 to 1023 giving 0 to 2 and the same duties left to the
// caller.
void LSubtitlesDialog::SetHorizontalAlign(uint16_t id) {
  std::vector<LSubtitleClip*> scope;
  if (!CollectFormatScope(&scope)) return;
  panel_.ClearHorizontalAlignButtons();
  panel_.values.hAlign = id - kFmtAlignLeft;
  panel_.PushToControls();
  for (LSubtitleClip* clip : scope) clip->style.TextHorizontalAlign = id - kFmtAlignLeft;
}

// Writes both margins as given, without the 0 to 100 limit of SetSpin. The panel's shown values
// are not updated and no undo state is recorded, so a caller that needs either must see to it.
void LSubtitlesDialog::SetScopeMargins(int32_t horizontal, int32_t vertical) {
  std::vector<LSubtitleClip*> scope;
  if (!CollectFormatScope(&scope)) return;
  for (LSubtitleClip* clip : scope) {
    clip->hmargin = horizontal;
    clip->vmargin = vertical;
  }
  SchedulePreviewRefresh();
}
