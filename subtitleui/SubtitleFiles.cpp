// Loading a subtitle file into the editor's current channel and saving the
// channel as SSA, SRT or WebVTT.
#include <string>

#include "app/UsageCounters.h"
#include "base/system/SettingsAccess.h"
#include "base/text/TextCompare.h"
#include "platform/File.h"
#include "platform/UserDirs.h"
#include "project/Project.h"
#include "project/sequence/Sequence.h"
#include "project/subtitles/SubtitleTrack.h"
#include "subtitleui/ReplaceFile.h"
#include "subtitleui/SubtitlesDialog.h"
#include "subtitleui/SubtitleRows.h"
#include "text/subtitles/SrtFile.h"
#include "text/subtitles/SsaFile.h"
#include "text/subtitles/VttFile.h"

namespace {

// The longest path in characters, without the closing null; the folder buffers are one larger to
// hold it.
constexpr size_t kMaxPathChars = 259;

bool SameNoCase(const std::u16string& a, const char16_t* b) { return TextEqualsNoCase(a.c_str(), b); }

// The Videos folder, else the Documents folder.
std::u16string DefaultFolder() {
  char16_t folder[kMaxPathChars + 1] = {};
  if (PlatformGetUserDir("VIDEOS", folder, kMaxPathChars + 1)) return folder;
  if (PlatformGetUserDir("DOCUMENTS", folder, kMaxPathChars + 1)) return folder;
  return u"";
}

// Gives the folder remembered under this setting. A missing or empty value falls back to
// DefaultFolder, so storing the empty folder of a path without "/" simply brings the default back
// next time.
std::u16string StoredFolder(const char16_t* name) {
  char16_t folder[kMaxPathChars + 1] = {};
  if (ReadSettingString(u"Settings", name, nullptr, folder) && folder[0]) return folder;
  return DefaultFolder();
}

std::u16string FolderOf(const std::u16string& path) {
  const size_t slash = path.find_last_of(u'/');
  if (slash == std::u16string::npos) return u"";
  // A file directly under the root needs its own case: for "/a.srt" the slash is at 0 and the cut
  // would be empty, which StoredFolder treats as unset. "/home/a.srt" gives "/home".
  return slash == 0 ? u"/" : path.substr(0, slash);
}

}  // namespace

std::u16string SubtitlePathExtension(const std::u16string& path) {
  // Only "/" separates folders here: a "\" is a character of the name.
  const size_t slash = path.find_last_of(u'/');
  const size_t dot = path.find_last_of(u'.');
  // A dot before the last slash belongs to a folder, so "/my.dir/file" has no extension. A result
  // that is found includes its dot, as in ".srt".
  if (dot == std::u16string::npos || (slash != std::u16string::npos && dot < slash)) return u"";
  return path.substr(dot, kMaxPathChars);
}

// Turns an extension into a short counter name: ".srt" gives "srt". Nothing, more than 8
// characters, or a character other than an ASCII letter or digit gives "other", which keeps odd
// file names out of the counter names. Case is kept.
std::u16string UsageExtension(const std::u16string& extension) {
  std::u16string name = extension.empty() || extension[0] != u'.' ? extension : extension.substr(1);
  if (name.empty() || name.size() > 8) return u"other";
  for (char16_t c : name) {
    const bool ok = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
    if (!ok) return u"other";
  }
  return name;
}

void LSubtitlesDialog::LoadSubtitleFile() {
  std::u16string path;
  if (!host_->ChooseOpenFile(StoredFolder(u"SubtitlesFolder"), &path)) return;
  WriteSettingString(u"Settings", u"SubtitlesFolder", FolderOf(path).c_str());
  // This open only tests that the file can be read; the readers below get the path, not this
  // handle. It comes before the undo state and the question, so an unreadable file leaves the
  // subtitles as they were.
  LFileHandle probe = PlatformCreateFile(path.c_str(), kFileAccessRead, kFileShareRead, kFileOpenExisting);
  if (probe == kInvalidFileHandle) {
    Message(u"Could not open file for reading. Check that it is not locked by another application and try again.",
            u"Error", LSubtitleIcon::kError);
    return;
  }
  PlatformCloseFile(probe);
  const std::u16string extension = SubtitlePathExtension(path);
  BumpUsageCounterPair(u"msub", UsageExtension(extension).c_str());
  // Recorded before the old subtitles can be cleared or new ones added, so the state holds the
  // track as it was before both.
  PushUndo();
  if (!rows_.empty()) {
    const char16_t* buttons[] = {u"Remove", u"Add", u"Cancel"};
    const int32_t answer = host_->Ask(
        u"You already have subtitles in this sequence. Would you like to remove the old ones before loading this "
        u"subtitle file?",
        u"Load Subtitles", LSubtitleIcon::kQuestion, buttons, 3);
    // The answer is an index into the buttons: 0 removes, 1 adds to what is there. Cancel (2) and
    // any other value stop the load.
    if (answer != 0 && answer != 1) return;
    if (answer == 0) {
      WorkingSequence()->ClearSubtitleTrack(currentChannel_);
      FillSubtitleList();
      SchedulePreviewRefresh();
    }
  }
  // Without a channel no reader runs, ok stays false, and the load ends in the error message.
  LSubtitleTrack* channel = CurrentChannel();
  int32_t count = 0;
  bool ok = false;
  if (channel) {
    // SubStation Alpha scripts come as ".ssa" and, in their v4+ form, ".ass":
    // both go to the SSA reader, which reads either style section.
    if (SameNoCase(extension, u".ssa") || SameNoCase(extension, u".ass")) {
      ok = ReadSsaFile(channel, path.c_str(), &count);
    } else if (SameNoCase(extension, u".srt")) {
      ok = ReadSrtFile(channel, path.c_str(), &count);
    } else {
      // The last branch takes every other extension, and a name without one, so the VTT reader
      // decides whether such a file loads.
      ok = ReadVttFile(channel, path.c_str(), &count);
    }
  }
  if (ok) {
    const std::u16string text = DecimalText(count) + u" subtitles successfully loaded.";
    Message(text.c_str(), u"Subtitles", LSubtitleIcon::kInfo);
    FillSubtitleList();
    // A selection that exists after the refill is kept; the first row is selected only when there
    // is none.
    if (!rows_.empty() && SelectedCount() == 0) {
      SelectOnly(0);
      SyncListControl();
    }
    SaveRecoveryText();
    SchedulePreviewRefresh();
  } else {
    const std::u16string text = u"Could not open the subtitles file.\n" + path;
    Message(text.c_str(), u"Error", LSubtitleIcon::kError);
  }
}

// The caller's extension fixes the format, with ".ssa" for null or empty. What the user typed as
// extension does not choose the writer.
void LSubtitlesDialog::SaveSubtitleFile(const char16_t* extensionIn) {
  const std::u16string x = extensionIn && extensionIn[0] ? extensionIn : u".ssa";
  std::u16string folder = StoredFolder(u"SubtitleExportFolder");
  std::u16string proposed = folder;
  if (!proposed.empty() && proposed.back() != u'/') proposed += u'/';
  proposed += u"Subtitles";
  proposed = proposed.substr(0, kMaxPathChars);
  std::u16string path;
  if (!host_->ChooseSaveFile(proposed, x.c_str(), &path)) return;
  WriteSettingString(u"Settings", u"SubtitleExportFolder", FolderOf(path).c_str());
  const std::u16string old = SubtitlePathExtension(path);
  // Swaps the chosen name's extension for the format's: "/a/b.txt" saved as ".srt" becomes
  // "/a/b.srt", and "/a/b" just gains the ending.
  path = path.substr(0, path.size() - old.size()) + x;
  BumpUsageCounterPair(u"xsub", UsageExtension(x).c_str());
  WorkingSequence()->UnanchorAllSubtitleClips();
  const LSubtitleTrack* channel = CurrentChannel();
  if (!channel) return;
  // Every question comes before the file is touched: a cancel leaves an
  // existing file as it was.
  bool written = false;
  if (SameNoCase(x, u".ssa")) {
    std::u16string title = WorkingSequence()->name.c_str();
    std::u16string author = host_->UserName();
    if (author.size() > 260) author.resize(260);
    if (!host_->AskFileDetails(&title, &author)) return;
    // Stand-by texts for a host that accepts the details but hands back an empty title or author.
    if (title.empty()) title = u"<untitled>";
    if (author.empty()) author = u"<unknown>";
    written = ReplaceFileWith(path.c_str(), [&](LFileHandle file) {
      return WriteSsaFile(*channel, file, previewWidth_, previewHeight_, title, author);
    });
  } else if (SameNoCase(x, u".srt")) {
    Message(u"Due to SRT format limitations we are unable to save some format settings such as font, size, alignment "
            u"etc. To save these settings, please choose to use SSA format.",
            u"Saving SRT", LSubtitleIcon::kWarning);
    written = ReplaceFileWith(path.c_str(), [&](LFileHandle file) { return WriteSrtFile(*channel, file); });
  } else {
    Message(u"Due to VTT format limitations we are unable to save some format settings such as font, size etc. To "
            u"save these settings, please choose to use SSA format.",
            u"Saving VTT", LSubtitleIcon::kWarning);
    written = ReplaceFileWith(path.c_str(), [&](LFileHandle file) { return WriteVttFile(*channel, file); });
  }
  // The three formats share this flag, so a failed save is reported in one place whichever writer
  // ran.
  if (!written) {
    Message(u"Could not open file for writing. Check that it is not being used by another application and try again.",
            u"Error", LSubtitleIcon::kError);
  }
}
