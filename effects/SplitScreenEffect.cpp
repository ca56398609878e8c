/*
 * Keeps a split screen part's layout and placement, and turns them into parameter text and back.
 * The layout is plain numbers (columns, rows, part index, mode), while the position and scale are
 * keyed parameters reached through GetParam. Reading accepts two forms: numbers and curves
 * directly, or a layout name from the table, from which the position is computed. Drawing is left
 * to the node that BuildEffectRenderNode makes from these values.
 */
#include "effects/SplitScreenEffect.h"

#include <climits>

#include "base/text/Format.h"
#include "base/formats/ParamMap.h"
#include "base/text/TextCompare.h"
#include "effects/EffectNodes.h"
#include "effects/EffectTypes.h"
#include "effects/ParamText.h"

// ReadParams finds a layout by its name text, so a renamed entry no longer matches stored text and
// falls back to 2 by 1.
const LSplitScreenLayout SplitScreenLayouts[kSplitScreenLayoutCount] = {
    {2, 1, u"Horizontal 2"}, {3, 1, u"Horizontal 3"}, {4, 1, u"Horizontal 4"}, {5, 1, u"Horizontal 5"},
    {6, 1, u"Horizontal 6"}, {7, 1, u"Horizontal 7"}, {8, 1, u"Horizontal 8"}, {1, 2, u"Vertical 2"},
    {1, 3, u"Vertical 3"},   {1, 4, u"Vertical 4"},   {1, 5, u"Vertical 5"},   {1, 6, u"Vertical 6"},
    {1, 7, u"Vertical 7"},   {1, 8, u"Vertical 8"},   {2, 2, u"Grid 2x2"},     {2, 3, u"Grid 2x3"},
    {2, 4, u"Grid 2x4"},     {2, 5, u"Grid 2x5"},     {3, 2, u"Grid 3x2"},     {3, 3, u"Grid 3x3"},
    {3, 4, u"Grid 3x4"},     {3, 5, u"Grid 3x5"},     {4, 2, u"Grid 4x2"},     {4, 3, u"Grid 4x3"},
    {4, 4, u"Grid 4x4"},     {4, 5, u"Grid 4x5"},     {5, 2, u"Grid 5x2"},     {5, 3, u"Grid 5x3"},
    {5, 4, u"Grid 5x4"},     {5, 5, u"Grid 5x5"},
};

namespace {

// Out-of-range numbers become 0 instead of wrapping: -1 would otherwise turn into part 4294967295.
uint32_t ReadUInt32(const LParamMap& map, const char* key) {
  int64_t v = map.GetInt(key, 0);
  return v < 0 || v > UINT32_MAX ? 0 : static_cast<uint32_t>(v);
}

}  // namespace

LSplitScreenEffect::LSplitScreenEffect()
    : LParamSetEffect(kEffectTypeSplitScreen),
      scale(kEffectTypeSplitScreen, -1.0, 1.0, 0.5, 2.0),
      hbias(kEffectTypeSplitScreen, -1.0, 0.5, 0.0, 1.0),
      vbias(kEffectTypeSplitScreen, -1.0, 0.5, 0.0, 1.0) {}

LFrameSourcePtr& LSplitScreenEffect::CreateRenderNode(LFrameSourcePtr& out, const LFrameSourcePtr& upstream,
                                                      const LImageFormat& target) const {
  return BuildEffectRenderNode(out, upstream, *this, target);
}

bool LSplitScreenEffect::Equals(const LEffect& other) const {
  const auto* o = dynamic_cast<const LSplitScreenEffect*>(&other);
  return o && o->typeId == typeId && o->columns == columns && o->rows == rows && o->partIndex == partIndex &&
         o->mode == mode && ParamsEqual(other);
}

void LSplitScreenEffect::WriteParams(LStringA* out) const {
  out->Clear();
  AppendFormatStringA(out, "partindex=%u&layoutX=%i&layoutY=%i&mode=%d",
                FormatArgs(partIndex, columns, rows, mode).data());
  AppendParamEntry(out, "hbias", hbias);
  AppendParamEntry(out, "vbias", vbias);
  AppendParamEntry(out, "scale", scale);
  out->Terminate();
}

void LSplitScreenEffect::ReadParams(const char* text) {
  LParamMap map;
  map.Parse(text ? text : "");
  char16_t name[kMaxPath];
  // A missing name yields the same marker as an explicit "NOTUSED", so text of the current form
  // needs no name entry.
  map.GetTextUtf8AsWide("name", u"NOTUSED", name);
  partIndex = ReadUInt32(map, "partindex");
  if (TextEquals(name, u"NOTUSED")) {
    columns = ReadParamInt32(map.Get("layoutX", ""), 2);
    rows = ReadParamInt32(map.Get("layoutY", ""), 1);
    mode = ReadParamInt32(map.Get("mode", ""), 0);
    ReadParamEntry(map, "hbias", &hbias);
    ReadParamEntry(map, "vbias", &vbias);
    ReadParamEntry(map, "scale", &scale);
    return;
  }
  // These stay in force when the name matches no table entry.
  columns = 2;
  rows = 1;
  for (const LSplitScreenLayout& layout : SplitScreenLayouts) {
    if (TextEquals(layout.name, name)) {
      columns = layout.columns;
      rows = layout.rows;
      break;
    }
  }
  mode = 0;
  uint32_t c = static_cast<uint32_t>(columns);
  // Parts count row by row. Part 5 of Grid 3x3 is column 2 and row 1, so hbias is 2 / 2 = 1.0 and
  // vbias is 1 / 2 = 0.5. A single column or row would divide by zero, so its bias is left as it
  // was.
  if (columns > 1) hbias.value = static_cast<double>(partIndex % c) / static_cast<double>(columns - 1);
  if (columns != 0 && rows > 1) vbias.value = static_cast<double>(partIndex / c) / static_cast<double>(rows - 1);
}

// Gives the tail the same layout and part, so both halves stay in the same place. The keyed
// parameters are not touched here, and a tail of another type is left alone.
void LSplitScreenEffect::SplitAt(LEffect* tail, double) {
  auto* t = dynamic_cast<LSplitScreenEffect*>(tail);
  if (!t) return;
  t->columns = columns;
  t->rows = rows;
  t->partIndex = partIndex;
  t->mode = mode;
}

void LSplitScreenEffect::AdjustOutputSize(int32_t* width, int32_t* height) const {
  *width = 0;
  *height = 0;
}

const LEffect* LSplitScreenEffect::GetParam(int32_t index) const {
  // Shares the index mapping with the other overload; the cast is harmless to the object because
  // that overload just returns an address.
  return const_cast<LSplitScreenEffect*>(this)->GetParam(index);
}

// The indexes follow the order of the written text, not of the member declarations, and must cover
// GetParamCount.
LEffect* LSplitScreenEffect::GetParam(int32_t index) {
  switch (index) {
    case 0: return &hbias;
    case 1: return &vbias;
    case 2: return &scale;
    default: return nullptr;
  }
}

// With 3 columns, part 7 is in column 1 and row 2. The index is not checked against the layout, so
// the row can lie beyond the last one.
int32_t LSplitScreenEffect::PartColumn() const {
  uint32_t c = columns > 1 ? static_cast<uint32_t>(columns) : 1u;
  return static_cast<int32_t>(partIndex % c);
}

int32_t LSplitScreenEffect::PartRow() const {
  uint32_t c = columns > 1 ? static_cast<uint32_t>(columns) : 1u;
  return static_cast<int32_t>(partIndex / c);
}
