/*
 * Keeps a rich text and its look, saves them as two parameters and reads them back. RTF is the
 * form in which the text is both stored and compared, so two documents that write the same RTF
 * count as equal. Drawing is left to the node that BuildEffectRenderNode makes.
 */
#include "effects/SimpleTextOverlayEffect.h"

#include <cstring>

#include "base/formats/ParamMap.h"
#include "base/text/Format.h"
#include "effects/EffectNodes.h"
#include "effects/EffectTypes.h"
#include "frame/FrameSource.h"

LSimpleTextOverlayEffect::LSimpleTextOverlayEffect() : LEffect(kEffectTypeSimpleTextOverlay) {
  document.text.Assign(u"Title Text");
  document.SetFontName(0, u"Arial");
  document.SetColour(0, 0xFFFFFF);
  document.AddFormatRun(0, kRunFont, 0);
  document.AddFormatRun(0, kRunSize, 20);
  document.AddFormatRun(0, kRunColour, 0);
  ReadTextOverlayDefaults(&look);
}

// Clone goes through this constructor, so a field added to the class has to be copied here as
// well.
LSimpleTextOverlayEffect::LSimpleTextOverlayEffect(const LSimpleTextOverlayEffect& other)
    : LEffect(other), look(other.look) {
  document.CopyFrom(other.document);
}

LFrameSourcePtr& LSimpleTextOverlayEffect::CreateRenderNode(LFrameSourcePtr& out, const LFrameSourcePtr& upstream,
                                                            const LImageFormat& target) const {
  return BuildEffectRenderNode(out, upstream, *this, target);
}

bool LSimpleTextOverlayEffect::Equals(const LEffect& other) const {
  const auto* o = dynamic_cast<const LSimpleTextOverlayEffect*>(&other);
  if (!o || o->typeId != typeId || !look.Equals(o->look)) return false;
  LStringA mine, theirs;
  WriteRtf(document, &mine);
  WriteRtf(o->document, &theirs);
  // Without an RTF writer registered the documents themselves are compared.
  if (mine.length == 0 && theirs.length == 0) return document.Equals(o->document);
  // The length test comes first so that memcmp stays within both strings; if just one RTF is
  // empty, the effects differ.
  return mine.length == theirs.length && std::memcmp(mine.c_str(), theirs.c_str(), mine.length) == 0;
}

void LSimpleTextOverlayEffect::WriteParams(LStringA* out) const {
  out->Clear();
  LStringA rtf, settings;
  WriteRtf(document, &rtf);
  // Without RTF the look is not written either, and the output stays empty.
  if (rtf.length == 0) return;
  WriteTextOverlayParams(look, &settings);
  AppendFormatStringA(out, "rtf=%U&settings=%U", FormatArgs(rtf.c_str(), settings.c_str()).data());
  out->Terminate();
}

void LSimpleTextOverlayEffect::ReadParams(const char* text) {
  LParamMap map;
  map.Parse(text ? text : "");
  document.Clear();
  ReadRtf(map.Get("rtf", ""), &document);
  const char* settings = map.Get("settings", "");
  if (*settings) {
    ReadTextOverlayParams(&look, settings);
  } else {
    // Missing settings bring back the look a new effect starts with instead of keeping the one
    // held before the read.
    look = LTextLook();
    ReadTextOverlayDefaults(&look);
  }
}
