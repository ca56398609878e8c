// Other programs judge our RTF: unrtf reads the text we write, and the RTF
// pandoc writes reads back with its text, bold and italic.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "RichTextRuns.h"
#include "ProgramOutput.h"
#include "ScratchFolder.h"
#include "project/clips/RichText.h"
#include "text/RtfReader.h"
#include "text/RtfWriter.h"

namespace {

// Two external programs check the RTF code from opposite sides: unrtf reads what LRtfWriter
// produces, and ReadRtfDocument reads what pandoc produces. Each test first asks the shell whether
// its tool exists and skips if not, then exchanges data through files in a scratch folder and
// compares text or run values.
bool Installed(const char* tool) {
  return std::system(("command -v " + std::string(tool) + " >/dev/null 2>&1").c_str()) == 0;
}

TEST(RtfJudges, UnrtfReadsTheTextWeWrite) {
  if (!Installed("unrtf")) GTEST_SKIP() << "unrtf is not installed";
  LRichText d;
  d.SetFontName(0, u"Arial");
  d.SetColour(0, 0);
  d.SetColour(1, 0xFF);
  // unrtf takes one fallback character after every Unicode word whatever
  // \uc says, so its judgement is of the ASCII text.
  d.text.Assign(u"Hello {there}\r\nSecond \\ line\r\nthird");
  d.AddFormatRun(0, kRunFont, 0);
  d.AddFormatRun(0, kRunSize, 40);
  d.AddFormatRun(6, kRunBold, 1);
  // "Hello {there}" fills characters 0 to 12, so bold covers 6 to 12, the braced word. CR and LF
  // take 13 and 14, and the colour run starts at 15 with the S of Second.
  d.AddFormatRun(13, kRunBold, 0);
  d.AddFormatRun(15, kRunColour, 1);
  LStringA rtf;
  LRtfWriter(d, &rtf).WriteDocument();
  ScratchFolder folder;
  const std::string file = folder.Native("ours.rtf");
  WriteBytes(file, std::string(rtf.c_str(), rtf.length));
  const std::string text = ShellOutput("unrtf --text '" + file + "' 2>/dev/null");
  // Braces and backslashes are RTF syntax, so they come back only if the writer escaped them.
  // Searching instead of comparing the whole output allows for other text that unrtf prints.
  EXPECT_NE(text.find("Hello {there}\nSecond \\ line\nthird"), std::string::npos)
      << rtf.c_str() << "\n" << text;
}

TEST(RtfJudges, PandocsRtfReadsBackWithBoldAndItalic) {
  if (!Installed("pandoc")) GTEST_SKIP() << "pandoc is not installed";
  ScratchFolder folder;
  const std::string markdown = folder.Native("in.md"), file = folder.Native("pandoc.rtf");
  WriteBytes(markdown, "Plain **bold** and *italic* caf\xC3\xA9.\n");
  // Without -s pandoc writes a bare fragment with no RTF header or font table.
  ASSERT_EQ(std::system(("pandoc -s -f markdown -t rtf -o '" + file + "' '" + markdown + "'").c_str()), 0);
  const std::string rtf = ShellOutput("cat '" + file + "'");
  LRichText d;
  ASSERT_TRUE(ReadRtfDocument(rtf.c_str(), &d)) << rtf;
  const std::u16string text = TextOf(d);
  const size_t plain = text.find(u"Plain bold and italic caf\u00E9.");
  ASSERT_NE(plain, std::u16string::npos) << rtf;
  // An unfound word would become position -1; the assertion above has already shown that these
  // words are present.
  const auto at = [&](const char16_t* word) { return static_cast<int64_t>(text.find(word)); };
  // The words between the styled ones are checked too, so a style that starts early or runs on is
  // caught.
  EXPECT_EQ(RunValueAt(d, kRunBold, at(u"Plain"), 0), 0);
  EXPECT_EQ(RunValueAt(d, kRunBold, at(u"bold"), 0), 1);
  EXPECT_EQ(RunValueAt(d, kRunBold, at(u"and"), 0), 0);
  EXPECT_EQ(RunValueAt(d, kRunItalic, at(u"bold"), 0), 0);
  EXPECT_EQ(RunValueAt(d, kRunItalic, at(u"italic"), 0), 1);
  EXPECT_EQ(RunValueAt(d, kRunItalic, at(u"caf"), 0), 0);
}

}  // namespace
