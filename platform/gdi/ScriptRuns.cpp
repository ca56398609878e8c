/*
 * Splits UTF-16 text into directional and script runs and works out its visual order. Each public
 * function decodes the text into code points beside a table of their unit indices, gets a level
 * for each point from fribidi, and uses the table to answer in UTF-16 positions. ItemizeBidiLevels
 * keeps reading order, ItemizeScriptRuns reorders whole runs, and VisualOrder reorders single
 * characters. They share no state, and each ends with an empty result if the levels cannot be
 * found.
 */
#include "platform/gdi/ScriptRuns.h"

#include <fribidi.h>
#include <hb.h>

#include <algorithm>

namespace {

// Code points with the unit index of each; a lone surrogate is one unit.
void Decode(const char16_t* text, int32_t length, std::vector<FriBidiChar>* points, std::vector<int32_t>* at) {
  for (int32_t i = 0; i < length;) {
    char16_t c = text[i];
    at->push_back(i);
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < length && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
      // For example D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
      points->push_back(0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00));
      i += 2;
    } else {
      // A lone surrogate is no valid character, so the replacement character stands in for it and
      // the indices stay aligned.
      points->push_back(c >= 0xD800 && c < 0xE000 ? 0xFFFD : c);
      ++i;
    }
  }
}

bool Levels(const std::vector<FriBidiChar>& points, std::vector<FriBidiLevel>* levels) {
  auto n = static_cast<FriBidiStrIndex>(points.size());
  std::vector<FriBidiCharType> types(points.size());
  std::vector<FriBidiBracketType> brackets(points.size());
  fribidi_get_bidi_types(points.data(), n, types.data());
  // The bracket lookup reads the types, so they must be filled first.
  fribidi_get_bracket_types(points.data(), n, types.data(), brackets.data());
  levels->assign(points.size(), 0);
  FriBidiParType direction = FRIBIDI_PAR_LTR;
  // fribidi returns the highest level plus one, so zero can only mean failure.
  return fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), n, &direction, levels->data()) != 0;
}

}  // namespace

bool ItemizeBidiLevels(const char16_t* text, int32_t length, std::vector<LScriptRun>* items) {
  items->clear();
  if (!text || length <= 0) return false;
  std::vector<FriBidiChar> points;
  std::vector<int32_t> at;
  Decode(text, length, &points, &at);
  std::vector<FriBidiLevel> levels;
  if (!Levels(points, &levels)) return false;
  for (size_t i = 0; i < points.size(); ++i) {
    auto level = static_cast<uint8_t>(levels[i]);
    if (items->empty() || items->back().level != level) items->push_back({at[i], 0, level});
    // A point ends where the next begins, so a surrogate pair adds both its units; the last point
    // ends at the text's length.
    int32_t end = i + 1 < at.size() ? at[i + 1] : length;
    items->back().length = end - items->back().start;
  }
  return true;
}

int32_t ItemizeScriptRuns(const char16_t* text, int32_t length, std::vector<LScriptRun>* runs) {
  runs->clear();
  if (!text || length <= 0) return 0;
  std::vector<FriBidiChar> points;
  std::vector<int32_t> at;
  Decode(text, length, &points, &at);
  std::vector<FriBidiLevel> levels;
  if (!Levels(points, &levels)) return 0;
  hb_unicode_funcs_t* funcs = hb_unicode_funcs_get_default();
  hb_script_t current = HB_SCRIPT_INVALID;
  for (size_t i = 0; i < points.size(); ++i) {
    hb_script_t script = hb_unicode_script(funcs, points[i]);
    // These have no script of their own, so they never split a run; a combining mark, for one,
    // stays with its base unless the level changes.
    bool neutral = script == HB_SCRIPT_COMMON || script == HB_SCRIPT_INHERITED || script == HB_SCRIPT_UNKNOWN;
    auto level = static_cast<uint8_t>(levels[i]);
    // At one level, Latin letters, a comma, a space and then Cyrillic letters give two runs, with
    // the comma and space in the first.
    bool split = runs->empty() || runs->back().level != level ||
                 (!neutral && current != HB_SCRIPT_INVALID && script != current);
    if (split) {
      runs->push_back({at[i], 0, level});
      // A run that opens with a neutral character has no script yet; the first letter that has one
      // sets it without a split.
      current = neutral ? HB_SCRIPT_INVALID : script;
    } else if (!neutral) {
      current = script;
    }
    int32_t end = i + 1 < at.size() ? at[i + 1] : length;
    runs->back().length = end - runs->back().start;
  }
  // Visual order: from the highest level down to the lowest odd one, each
  // sequence of runs at that level or above is reversed.
  uint8_t highest = 0, lowestOdd = 255;
  for (const LScriptRun& r : *runs) {
    highest = std::max(highest, r.level);
    if (r.level & 1) lowestOdd = std::min(lowestOdd, r.level);
  }
  // Runs A to E at levels 0, 1, 2, 1, 0 come out as A D C B E: level 2 reverses C alone, then
  // level 1 reverses B to D. Without an odd level, lowestOdd stays 255 and nothing moves.
  for (int level = highest; level >= lowestOdd && level > 0; --level) {
    for (size_t i = 0; i < runs->size();) {
      if ((*runs)[i].level < level) {
        ++i;
        continue;
      }
      size_t j = i;
      while (j < runs->size() && (*runs)[j].level >= level) ++j;
      // Only the order of the runs changes; each start and length still names its text in reading
      // order.
      std::reverse(runs->begin() + static_cast<std::ptrdiff_t>(i), runs->begin() + static_cast<std::ptrdiff_t>(j));
      i = j;
    }
  }
  return static_cast<int32_t>(runs->size());
}

std::vector<int32_t> VisualOrder(const char16_t* text, int32_t length) {
  std::vector<int32_t> order;
  if (!text || length <= 0) return order;
  std::vector<FriBidiChar> points;
  std::vector<int32_t> at;
  Decode(text, length, &points, &at);
  std::vector<FriBidiLevel> levels;
  if (!Levels(points, &levels)) return order;
  auto n = static_cast<FriBidiStrIndex>(points.size());
  std::vector<FriBidiStrIndex> map(points.size());
  // fribidi permutes this identity map along with the characters, so each visual place ends up
  // holding its logical index. Latin "a" followed by two Hebrew letters gives 0, 2, 1.
  for (size_t i = 0; i < map.size(); ++i) map[i] = static_cast<FriBidiStrIndex>(i);
  // The call reorders its string in place, so it gets a copy, which is not used afterwards.
  std::vector<FriBidiChar> visual = points;
  std::vector<FriBidiCharType> types(points.size());
  fribidi_get_bidi_types(points.data(), n, types.data());
  FriBidiParType direction = FRIBIDI_PAR_LTR;
  fribidi_reorder_line(FRIBIDI_FLAGS_DEFAULT, types.data(), n, 0, direction, levels.data(), visual.data(), map.data());
  for (FriBidiStrIndex m : map) order.push_back(at[static_cast<size_t>(m)]);
  return order;
}
