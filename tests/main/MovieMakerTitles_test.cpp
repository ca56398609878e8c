// A Movie Maker title's style lands on a real text clip through the
// program's registrations: the rich text document, the alignment and the
// background colour; a title on the main track becomes a blank clip of
// that colour.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "ProgramWorld.h"
#include "base/formats/XmlElement.h"
#include "base/formats/XmlReader.h"
#include "project/clips/BlankClip.h"
#include "project/clips/TextClip.h"
#include "project/file/MovieMakerMapping.h"

namespace {

using namespace program_test;

// The test writes a title as XML, with Colour supplying the colour properties, and Parse turns it
// into an element tree. ApplyMovieMakerTitleStyle then carries the style from that tree to a text
// clip, whose document and look are checked field by field. The last part calls the clip services
// directly on a text clip and a blank clip, including calls with the wrong kind of clip.
std::unique_ptr<LXmlElement> Parse(const std::string& xml) {
  auto document = std::make_unique<LXmlElement>();
  std::u16string text = U16(xml);
  char16_t error[LXmlReader::kErrorUnits];
  LXmlReader reader(text.c_str(), error, nullptr);
  reader.Parse(document.get());
  return document;
}

// The parts are written in the order red, green, blue as fractions from 0 to 1, so "1", "0", "0"
// is full red.
std::string Colour(const char* name, const char* r, const char* g, const char* b) {
  return std::string("<BoundPropertyFloatSet Name=\"") + name + "\"><BoundPropertyFloatElement Value=\"" + r +
         "\"/><BoundPropertyFloatElement Value=\"" + g + "\"/><BoundPropertyFloatElement Value=\"" + b +
         "\"/></BoundPropertyFloatSet>";
}

TEST(MovieMakerTitles, TheStyleOfATitleLandsOnItsTextClip) {
  World();  // the program's registrations
  const auto document = Parse(
      "<TitleClip><Effects><TextEffect TextScriptId=\"0\"><BoundProperties>" + Colour("color", "1", "0", "0") +
      "<BoundPropertyFloat Name=\"size\" Value=\"0.5\"/>"
      "<BoundPropertyStringSet Name=\"family\"><BoundPropertyStringElement Value=\"Verdana\"/></BoundPropertyStringSet>"
      "<BoundPropertyStringSet Name=\"justify\"><BoundPropertyStringElement Value=\"END\"/></BoundPropertyStringSet>"
      "<BoundPropertyStringSet Name=\"string\"><BoundPropertyStringElement Value=\"One\"/>"
      "<BoundPropertyStringElement Value=\"Two\"/></BoundPropertyStringSet>"
      "</BoundProperties></TextEffect></Effects><BoundProperties>" +
      Colour("diffuseColor", "0", "0", "1") + "</BoundProperties></TitleClip>");
  // The parsed document is a root around the TitleClip element. The title is a reference into that
  // tree, so the document must outlive it.
  const LXmlElement& title = *document->firstChild;
  LTextClip text;
  // Text already in the clip shows that the title's strings replace it and are not added to it.
  text.document.text.Assign(u"old");
  LTextClip track;
  uint32_t background = 0;
  ASSERT_EQ(ApplyMovieMakerTitleStyle(title, *title.firstChild, text, track, &background), 0);

  // Each string of the set becomes a line of its own, the last one also ending in a carriage
  // return and line feed.
  EXPECT_EQ(std::u16string(text.document.text.c_str()), u"One\r\nTwo\r\n");
  ASSERT_EQ(text.document.colours.used, 1u);
  // Red lies in the lowest byte of a colour: 1, 0, 0 becomes 0x0000FF, and the blue background 0,
  // 0, 1 becomes 0xFF0000 below.
  EXPECT_EQ(text.document.colours[0], 0x0000FFu);
  ASSERT_EQ(text.document.fonts.used, 1u);
  EXPECT_EQ(std::u16string(text.document.fonts[0].c_str()), u"Verdana");
  ASSERT_EQ(text.document.runs.used, 3u);
  // The colour and font runs hold an index into their tables, 0 for the single entry of each,
  // while the size run holds the size itself.
  const int32_t kinds[] = {kRunColour, kRunSize, kRunFont}, values[] = {0, 30, 0};  // 15 points in half-points
  for (uint64_t i = 0; i < 3; ++i) {
    EXPECT_EQ(text.document.runs[i].position, 0);
    EXPECT_EQ(text.document.runs[i].kind, kinds[i]) << i;
    EXPECT_EQ(text.document.runs[i].value, values[i]) << i;
  }
  // The justify value END arrives as alignment 2.
  EXPECT_EQ(text.look.horizontalAlign, 2);
  EXPECT_EQ(text.look.verticalAlign, 0);
  // The background comes back through the pointer and is also set in the clip's look, so both are
  // checked.
  EXPECT_EQ(background, 0xFF0000u);
  EXPECT_EQ(text.look.backgroundColour, 0xFF0000);

  // The mode is first set to 1 so that the 0 expected afterwards can only come from the call.
  text.look.backgroundMode = 1;
  GetMovieMakerClipServices().SetTextBackgroundUse(text, 0);
  EXPECT_EQ(text.look.backgroundMode, 0);
  LBlankClip blank;
  // The blank clip starts as a gradient to show that setting a colour also makes it solid.
  blank.blankType = kBlankGradient;
  GetMovieMakerClipServices().SetBlankColour(blank, background);
  EXPECT_EQ(blank.blankType, kBlankSolid);
  EXPECT_EQ(blank.colour, 0xFF0000u);
  // Other kinds of clip are left as they are.
  GetMovieMakerClipServices().SetBlankColour(text, 0x123456);
  // The blank clip is handed to the service for text backgrounds and must keep the 0xFF0000 it was
  // given above.
  GetMovieMakerClipServices().SetTextBackgroundColour(blank, 0x123456);
  EXPECT_EQ(blank.colour, 0xFF0000u);
}

}  // namespace
