// A text clip's document goes into a ".kqj" as RTF through the program's
// registered codec and comes back from the opened file byte for byte.
#include <string>

#include <gtest/gtest.h>

#include "ProgramExport.h"
#include "ProgramWorld.h"
#include "base/threads/SilentProgressSink.h"
#include "frame/ImageBuffer.h"
#include "project/Project.h"
#include "project/clips/TextClip.h"
#include "project/file/ProjectFileWriter.h"

namespace {

using namespace program_test;

class TextClipFileTest : public ProgramExportFixture {};

// Takes the length from the string object rather than from a terminator. Both documents go through
// this one function, so equal text means equal content as far as RTF can express it.
std::string Rtf(const LRichText& document) {
  LStringA rtf;
  WriteRtf(document, &rtf);
  return std::string(rtf.c_str(), rtf.length);
}

TEST_F(TextClipFileTest, SaveAndReopenKeepTheRtf) {
  LProject project;
  const std::u16string path = World().folder.Path("text.kqj");
  SetPath(project.projectPath, path);
  auto* text = new LTextClip();
  LRichText& d = text->document;
  d.SetFontName(1, u"Liberation Serif");
  d.SetColour(1, 0x3366FF);
  // The text holds what RTF must escape: braces, a line break and characters outside ASCII.
  // Counting from 0, the brace is character 6, the first Chinese character 13, the "c" 16 and the
  // final space 20, which is where the runs below begin.
  d.text.Assign(u"Title {one}\r\n\u4F60\u597D caf\u00E9 ");
  d.AddFormatRun(0, kRunSize, 48);
  d.AddFormatRun(6, kRunBold, 1);
  d.AddFormatRun(13, kRunFont, 1);
  d.AddFormatRun(13, kRunColour, 1);
  d.AddFormatRun(16, kRunItalic, 1);
  LRichTextPicture element;
  element.goalWidth = 500;
  element.goalHeight = 250;
  LImageBuffer picture;
  picture.Allocate(LImageFormat(kPixelBgra32, 8, 4));
  LSilentProgressSink sink;
  const uint8_t colour[4] = {1, 2, 3, 255};
  picture.Fill(sink, colour);
  ASSERT_TRUE(element.SetImage(picture));
  d.SetPicture(0, element);
  // The picture run starts on the final space, character 20. The "!" appended next is character
  // 21, and the run of -1 placed there ends the picture, so it covers one character only.
  d.AddFormatRun(static_cast<int64_t>(d.text.length) - 1, kRunPicture, 0);
  d.text.AppendChar(u'!');
  d.text.Terminate();
  d.AddFormatRun(static_cast<int64_t>(d.text.length) - 1, kRunPicture, -1);
  project.ResolveClipFolder(&text->folder, kClipText);
  project.AddClip(text);
  const LHandle handle = text->GetHandle();
  const std::string written = Rtf(d);
  // If the writer dropped the picture, both texts would lack it and still compare equal, so its
  // presence is checked first.
  ASSERT_NE(written.find("\\pngblip"), std::string::npos) << written;

  LStringA file;
  WriteProjectText(project, &file, true);
  ASSERT_TRUE(SaveProjectText(path.c_str(), file));
  LProject reopened;
  LoadProject(World().folder.Native("text.kqj"), &reopened);
  ASSERT_FALSE(HasFatalFailure());
  // The cast also gives null if the handle now leads to a clip of another type.
  const auto* back = dynamic_cast<const LTextClip*>(reopened.FindMediaClip(handle));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(Rtf(back->document), written);
  ASSERT_EQ(back->document.pictures.used, 1u);
  ASSERT_NE(back->document.pictures[0].Image(), nullptr);
  // The width shows that the PNG was decoded to pixels again, not just carried along as text.
  EXPECT_EQ(back->document.pictures[0].Image()->width, 8);
}

}  // namespace
