/*
 * Chooses a reader by file extension, collects the stream lists and, if the file has several audio
 * streams, can let the user pick one. MP4 and MOV stay with their own reader even when it fails; a
 * failed Matroska probe falls through to Media Foundation and then FFmpeg. The dialog is reached
 * only through a hook that must have been set beforehand, and the formatting functions build its
 * texts.
 */
#include "media/open/StreamListing.h"

#include <atomic>
#include <string>

#include "base/system/Components.h"
#include "media/ffmpeg/FfmpegStreamList.h"
#include "media/matroska/MatroskaReader.h"
#include "media/mediafoundation/MfSourceReader.h"
#include "media/mp4/Mp4Reader.h"

namespace {

std::atomic<LStreamSelectorRunner> gRunner{nullptr};

// The extension keeps its dot, and only ASCII letters are lowered. A dot before the last separator
// belongs to a folder, so "a.b/file" has no extension.
std::u16string LowerExtension(const char16_t* path) {
  std::u16string p(path);
  size_t sep = p.find_last_of(u"/\\");
  size_t dot = p.rfind(u'.');
  if (dot == std::u16string::npos || (sep != std::u16string::npos && dot < sep)) return {};
  std::u16string ext = p.substr(dot);
  for (char16_t& c : ext)
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  return ext;
}

void AppendAscii(std::u16string& out, const std::string& text) {
  for (char c : text) out += static_cast<char16_t>(static_cast<unsigned char>(c));
}

// The fourth comparison covers the terminating zero, so "UND" matches but "undx" does not.
bool IsUndetermined(const char16_t* language) {
  if (!language[0]) return true;
  const char16_t* und = u"und";
  for (int i = 0; i < 4; ++i) {
    char16_t c = language[i];
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    if (c != und[i]) return false;
  }
  return true;
}

}  // namespace

void SetStreamSelectorHook(LStreamSelectorRunner runner) { gRunner.store(runner); }

std::u16string FormatStreamItem(int32_t number, const LAudioStreamInfo& stream) {
  std::u16string text = u"Stream ";
  AppendAscii(text, std::to_string(number));
  if (!IsUndetermined(stream.language)) {
    text += u" (";
    text += stream.language;
    text += u")";
  }
  text += u": ";
  AppendAscii(text, std::to_string(stream.channels) + " channel(s), " + std::to_string(stream.sampleRate) + " Hertz");
  return text;
}

std::u16string StreamSelectorFileName(const char16_t* path) {
  std::u16string p(path ? path : u"");
  size_t sep = p.find_last_of(u"/\\");
  std::u16string name = sep == std::u16string::npos ? p : p.substr(sep + 1);
  if (name.size() == 2 && name[1] == u':') name.clear();  // only a drive
  return u"File Name: " + name;
}

std::u16string StreamSelectorLocation(const char16_t* path) {
  std::u16string p(path ? path : u"");
  size_t sep = p.find_last_of(u"/\\");
  std::u16string folder;
  // A file directly under the root keeps its separator: "/a.mp4" gives "/", not an empty folder.
  if (sep == 0) folder = p.substr(0, 1);
  else if (sep != std::u16string::npos) folder = p.substr(0, sep);
  return u"Location: " + folder;
}

bool ListMediaStreams(const char16_t* path, int32_t* videoChoice, int32_t* audioChoice, LVideoStreamInfo*& video,
                      LAudioStreamInfo*& audio, uint64_t parentWindow, bool showDialog) {
  if (videoChoice) *videoChoice = -1;
  // The caller's choice is saved before the reset to -1, because an unconfirmed dialog has to put
  // it back.
  int32_t previous = audioChoice ? *audioChoice : -1;
  if (audioChoice) *audioChoice = -1;
  if (!path || !path[0]) return false;
  std::u16string ext = LowerExtension(path);
  bool result = false, decided = false;
  if (ext == u".mp4" || ext == u".mov") {
    FreeStreamInfoList(video);
    FreeStreamInfoList(audio);
    result = ListMp4Streams(path, &video, &audio);
    decided = true;
  } else if (ext == u".mkv" || ext == u".webm" || ext == u".weba") {
    FreeStreamInfoList(video);
    FreeStreamInfoList(audio);
    // Only a successful probe decides; otherwise the general readers below get their turn.
    result = decided = ProbeMatroskaStreams(path, &video, &audio);
  }
  if (!decided) {
    FreeStreamInfoList(video);
    FreeStreamInfoList(audio);
    // Success without an audio stream does not count here, so a file with pictures only goes on to
    // FFmpeg.
    result = ListMfAudioStreams(path, audio) && audio;
    if (!result) {
      char16_t component[260] = {};
      if (!FindInstalledComponent(u"ffmpeg23x64", component)) return false;
      if (!ListFfmpegStreams(path, video, audio, audioChoice)) return false;
      result = true;
    }
  }
  int count = 0;
  for (LAudioStreamInfo* s = audio; s; s = s->next) ++count;
  // One load serves both the null test and the call, so a concurrent change of the hook cannot
  // come between them.
  LStreamSelectorRunner runner = gRunner.load();
  if (count > 1 && showDialog) {
    int32_t selection = previous;
    // A confirmed dialog returns true whatever the listing result was; without a hook, a parent or
    // an OK, the listing result stands.
    if (runner && parentWindow != 0 && runner(parentWindow, path, audio, &selection)) {
      if (audioChoice) *audioChoice = selection;
      return true;
    }
    if (audioChoice) *audioChoice = previous;
  }
  return result;
}
