/*
 * Checks how text is split into runs of one script and direction and put into visual order. For
 * mixed Hebrew and Latin text the expected line comes from the fribidi command, so that test needs
 * the tool installed. Both the runs and the character map are turned into a visual string and
 * compared with that line as UTF-8.
 */
#include "platform/gdi/ScriptRuns.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Encodes unit by unit without joining surrogate pairs, which suits the cases here, as they hold
// none. U+05D0, for example, becomes the two bytes D7 90.
std::string Utf8(const std::u16string& text) {
  std::string out;
  for (char16_t c : text) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | c >> 6), out += static_cast<char>(0x80 | (c & 63));
    } else {
      out += static_cast<char>(0xE0 | c >> 12), out += static_cast<char>(0x80 | (c >> 6 & 63)),
          out += static_cast<char>(0x80 | (c & 63));
    }
  }
  return out;
}

// The fribidi tool's visual line for the text, left to right (Hebrew only:
// the tool also shapes Arabic into presentation forms).
std::string FribidiLine(const std::string& utf8) {
  std::string command = "printf '%s\\n' '" + utf8 + "' | fribidi --nopad --nobreak --ltr";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return "<no fribidi>";
  std::string out;
  char buffer[256];
  while (fgets(buffer, sizeof buffer, pipe)) out += buffer;
  pclose(pipe);
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

TEST(ScriptRuns, VisualRunOrderMatchesFribidi) {
  const std::u16string cases[] = {u"abc \u05D0\u05D1\u05D2 def", u"\u05E9\u05DC\u05D5\u05DD world",
                                  u"one \u05D0\u05D1 12 \u05D2\u05D3 two (\u05D4) three"};
  for (const std::u16string& text : cases) {
    std::vector<LScriptRun> runs;
    ASSERT_GT(ItemizeScriptRuns(text.data(), static_cast<int32_t>(text.size()), &runs), 0);
    // Runs in visual order, each right-to-left run's characters reversed.
    std::u16string visual;
    for (const LScriptRun& r : runs) {
      std::u16string piece = text.substr(static_cast<size_t>(r.start), static_cast<size_t>(r.length));
      // An odd level means right to left: the run is already in its visual place, but its
      // characters are still in reading order.
      if (r.level & 1) piece.assign(piece.rbegin(), piece.rend());
      visual += piece;
    }
    EXPECT_EQ(Utf8(visual), FribidiLine(Utf8(text))) << Utf8(text);
    // The map gives, for each visual place, the index of the character shown there, so it must
    // spell the same line.
    std::vector<int32_t> order = VisualOrder(text.data(), static_cast<int32_t>(text.size()));
    std::u16string byMap;
    for (int32_t i : order) byMap += text[static_cast<size_t>(i)];
    EXPECT_EQ(Utf8(byMap), FribidiLine(Utf8(text)));
  }
}

TEST(ScriptRuns, ScriptsSplitAndPlainTextIsOneRun) {
  std::vector<LScriptRun> runs;
  std::u16string latin = u"plain text, 123.";
  EXPECT_EQ(ItemizeScriptRuns(latin.data(), static_cast<int32_t>(latin.size()), &runs), 1);
  std::u16string mixed = u"ab \u4E2D\u6587 cd";
  EXPECT_EQ(ItemizeScriptRuns(mixed.data(), static_cast<int32_t>(mixed.size()), &runs), 3);
  // The Han characters are units 3 and 4, and the space at 5 makes the length 3.
  EXPECT_EQ(runs[1].start, 3);
  EXPECT_EQ(runs[1].length, 3) << "the space after joins the Han run";
  EXPECT_EQ(ItemizeScriptRuns(mixed.data(), 0, &runs), 0);
  // A surrogate without its partner must neither split the run nor be dropped.
  std::u16string lone = u"a\xD800";
  EXPECT_EQ(ItemizeScriptRuns(lone.data(), 2, &runs), 1);
  EXPECT_EQ(runs[0].length, 2);
}

}  // namespace
