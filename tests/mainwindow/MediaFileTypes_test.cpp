/*
 * Checks how file names are sorted into kinds by extension, when a file can take media tags, and
 * how shortcut files are replaced by their targets. The first part works on text alone, while the
 * others need real files in a scratch folder.
 */
#include "mainwindow/MediaFileTypes.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "ScratchFolder.h"
#include "Utf.h"

namespace {

TEST(MediaFileTypes, ExtensionsDecideTheKind) {
  struct Case {
    const char16_t* path;
    bool audio, import, subtitle, project;
  };
  // Case does not matter, and one file may be of two kinds, as movie.MOV is. A dot in a folder
  // name is no extension, with either kind of slash.
  for (Case c : {Case{u"movie.MOV", true, true, false, false}, Case{u"song.mp3", true, false, false, false},
                 Case{u"subs.SRT", false, false, true, false}, Case{u"subs.vtt", false, false, true, false},
                 Case{u"subs.sub", false, false, false, false}, Case{u"a.KQJ", false, false, false, true},
                 Case{u"C:\\My.Videos\\clip", false, false, false, false},
                 Case{u"/home/my.videos/clip", false, false, false, false}, Case{u"clip.mp4v", false, true, false, false}}) {
    EXPECT_EQ(HasAudioFileExtension(c.path), c.audio) << U8(c.path);
    EXPECT_EQ(IsImportableExtension(c.path), c.import) << U8(c.path);
    EXPECT_EQ(HasSubtitleFileExtension(c.path), c.subtitle) << U8(c.path);
    EXPECT_EQ(HasProjectFileExtension(c.path), c.project) << U8(c.path);
  }
  char16_t extension[260];
  // The result keeps its dot and its case, and the dot in the folder a.b is passed over.
  GetPathExtension(u"C:\\a.b\\clip.MP4", extension);
  EXPECT_EQ(U8(extension), ".MP4");
}

TEST(MediaFileTypes, TagsNeedAnExistingWritableFile) {
  ScratchFolder scratch;
  std::ofstream(scratch.Native("movie.MOV")) << "x";
  std::ofstream(scratch.Native("song.mp3")) << "x";
  std::ofstream(scratch.Native("export.mp4")) << "x";
  chmod(scratch.Native("export.mp4").c_str(), 0444);
  EXPECT_TRUE(CanWriteMediaTags(scratch.Path("movie.MOV").c_str()));
  // The file exists and can be written, so it is the extension that refuses it.
  EXPECT_FALSE(CanWriteMediaTags(scratch.Path("song.mp3").c_str()));
  EXPECT_FALSE(CanWriteMediaTags(scratch.Path("missing.mp4").c_str()));
  // Root may write in spite of the mode 0444, so the check has no meaning there.
  if (geteuid() != 0) EXPECT_FALSE(CanWriteMediaTags(scratch.Path("export.mp4").c_str()));
  chmod(scratch.Native("export.mp4").c_str(), 0644);
}

// Works on a copy because the call rewrites its buffer. The path must stay below 260 characters;
// the zero fill supplies the terminator.
std::u16string Resolved(const std::u16string& path) {
  char16_t buffer[260] = {};
  std::copy(path.begin(), path.end(), buffer);
  ResolveShortcutInPlace(buffer);
  return buffer;
}

TEST(MediaFileTypes, ShortcutsBecomeTheirTargets) {
  ScratchFolder scratch;
  std::ofstream(scratch.Native("clip.mp4")) << "x";
  ASSERT_EQ(symlink(scratch.Native("clip.mp4").c_str(), scratch.Native("link.lnk").c_str()), 0);
  // The target is never made, so the link leads nowhere.
  ASSERT_EQ(symlink(scratch.Native("gone.mp4").c_str(), scratch.Native("dangling.lnk").c_str()), 0);
  std::ofstream(scratch.Native("entry.lnk")) << "[Desktop Entry]\nType=Link\nURL=file://"
                                             << scratch.Native("clip.mp4") << "\n";
  std::ofstream(scratch.Native("app.lnk")) << "[Desktop Entry]\nType=Application\nExec=/bin/true\n";
  EXPECT_EQ(U8(Resolved(scratch.Path("link.lnk"))), scratch.Native("clip.mp4"));
  EXPECT_EQ(U8(Resolved(scratch.Path("entry.lnk"))), scratch.Native("clip.mp4"));
  EXPECT_EQ(Resolved(scratch.Path("dangling.lnk")), u"");
  // An application entry names a program to run and no file, so nothing is left of the path.
  EXPECT_EQ(Resolved(scratch.Path("app.lnk")), u"");
  // A path that is no shortcut comes back unchanged.
  EXPECT_EQ(Resolved(scratch.Path("clip.mp4")), scratch.Path("clip.mp4"));
}

}  // namespace
