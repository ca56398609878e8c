// Tag updates of large finished files: the in-place MP4 update (only the
// movie box headers change) on a 2 GB file against AtomicParsley
// --overWrite, and the Matroska update on a 1 GB file against mkvpropedit.
// The media data is sparse or raw, so making the files costs little; what
// is measured is how much of the file each tool touches.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "export/tags/MatroskaTags.h"
#include "export/tags/Mp4TagWriter.h"
#include "export/tags/TagSet.h"

namespace {

std::string Folder() { return std::string(RODUVIDO_BUILD_DIR) + "/bench-export6"; }

std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

std::string BE32(uint32_t v) {
  return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}
std::string Box(const char* type, const std::string& body) { return BE32(8 + body.size()) + type + body; }

// ftyp, moov (one track with chunk offsets, udta/meta/ilst), free 4096,
// then an mdat of 2 GB whose bytes are a hole in the file.
const std::string& Mp4File() {
  static std::string path = [] {
    std::string p = Folder() + "/large.mp4";
    std::string ftyp = Box("ftyp", "isom" + BE32(0x200) + "isommp41");
    std::string stco = Box("stco", std::string(4, '\0') + BE32(1) + BE32(8192));
    std::string trak = Box("trak", Box("mdia", Box("minf", Box("stbl", stco))));
    std::string hdlr = Box("hdlr", std::string(8, '\0') + "mdir" + std::string(13, '\0'));
    std::string moov = Box("moov", trak + Box("udta", Box("meta", std::string(4, '\0') + hdlr + Box("ilst", ""))));
    uint64_t mdat = 2ull << 30;
    std::string head = ftyp + moov + Box("free", std::string(4088, '\0')) + BE32(1) + "mdat";
    for (int i = 7; i >= 0; --i) head += static_cast<char>((mdat + 16) >> (8 * i));
    int fd = open(p.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0644);
    if (fd < 0 || write(fd, head.data(), head.size()) != static_cast<ssize_t>(head.size()) ||
        ftruncate(fd, static_cast<off_t>(head.size() + mdat)) != 0)
      std::abort();
    close(fd);
    return p;
  }();
  return path;
}

// Raw 1080p video in Matroska, about 1 GB, made by ffmpeg once.
const std::string& MkvFile() {
  static std::string path = [] {
    std::string p = Folder() + "/large.mkv";
    std::string command = "ffmpeg -nostdin -v error -y -f lavfi -i color=c=gray:s=1920x1080:r=25:d=13.2 "
                          "-c:v rawvideo -pix_fmt yuv420p '" + p + "'";
    if (std::system(command.c_str()) != 0) std::abort();
    return p;
  }();
  return path;
}

void MakeFolder() { std::system(("mkdir -p '" + Folder() + "'").c_str()); }

void BM_Mp4InPlaceTagUpdate2GB(benchmark::State& state) {
  MakeFolder();
  std::u16string path = Wide(Mp4File());
  int i = 0;
  for (auto _ : state) {
    LTagSet set;
    set.SetValue(u"TITLE", i++ % 2 ? u"A title" : u"Another, longer title");
    set.SetValue(u"ARTIST", u"Ana");
    if (!WriteMp4Tags(set, path.c_str())) state.SkipWithError("write failed");
  }
}
BENCHMARK(BM_Mp4InPlaceTagUpdate2GB)->Unit(benchmark::kMillisecond);

void BM_AtomicParsleyOverwrite2GB(benchmark::State& state) {
  MakeFolder();
  std::string command = "AtomicParsley '" + Mp4File() + "' --title 'A title' --artist Ana --overWrite > /dev/null";
  for (auto _ : state)
    if (std::system(command.c_str()) != 0) state.SkipWithError("AtomicParsley failed");
}
BENCHMARK(BM_AtomicParsleyOverwrite2GB)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_MatroskaTagUpdate1GB(benchmark::State& state) {
  MakeFolder();
  std::u16string path = Wide(MkvFile());
  int i = 0;
  for (auto _ : state) {
    LTagSet set;
    set.SetValue(u"TITLE", i++ % 2 ? u"A title" : u"Another, longer title");
    set.SetValue(u"ARTIST", u"Ana");
    if (!WriteMatroskaTags(set, path.c_str())) state.SkipWithError("write failed");
  }
}
BENCHMARK(BM_MatroskaTagUpdate1GB)->Unit(benchmark::kMillisecond);

void BM_MkvpropeditTagUpdate1GB(benchmark::State& state) {
  MakeFolder();
  std::string command = "mkvpropedit -q '" + MkvFile() + "' --edit info --set 'title=A title' --tags all: > /dev/null";
  for (auto _ : state)
    if (std::system(command.c_str()) != 0) state.SkipWithError("mkvpropedit failed");
}
BENCHMARK(BM_MkvpropeditTagUpdate1GB)->Unit(benchmark::kMillisecond);

}  // namespace
