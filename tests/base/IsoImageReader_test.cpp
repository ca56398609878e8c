// The ISO 9660 image reader and the DVD-Video image probe, judged against
// images that xorriso makes and the listings and file bytes isoinfo reads
// back from them.
#include "base/optical/IsoImageReader.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "base/optical/DvdVideoImage.h"
#include "IsoImages.h"
#include "ProgramOutput.h"
#include "ScratchFolder.h"
#include "Utf.h"

namespace {

const std::map<std::string, std::string>& TreeFiles() {
  static const std::map<std::string, std::string> files = {
      {"readme.txt", "hello\n"},
      {"empty", ""},
      {"Long mixed Name.text", "x"},
      {"Sub/deeper/data.bin", IsoTestBytes(100000, 7)},
      {"Sub/two sectors.bin", IsoTestBytes(4096, 9)},
  };
  return files;
}

struct ListedEntry {
  std::string name;
  uint64_t size = 0;
  uint32_t sector = 0;
  bool folder = false;
};

// isoinfo's listing, by folder: "Directory listing of /SUB/" and then one
// line per entry ending in "[ sector flags]  NAME".
std::map<std::string, std::vector<ListedEntry>> IsoinfoListing(const std::string& image, bool joliet) {
  std::vector<std::string> args = {"/usr/bin/isoinfo", "-l", "-i", image};
  if (joliet) args.insert(args.begin() + 1, "-J");
  std::istringstream out(ProgramOutput(args));
  std::map<std::string, std::vector<ListedEntry>> folders;
  std::string folder;
  static const std::regex kEntry(R"(^(.)\S+\s+\d+\s+\d+\s+\d+\s+(\d+) .*\[\s*(\d+) \d+\]  (.*?) ?$)");
  for (std::string line; std::getline(out, line);) {
    if (line.rfind("Directory listing of ", 0) == 0) {
      folder = line.substr(21);
      folders[folder];
      continue;
    }
    std::smatch m;
    if (!std::regex_match(line, m, kEntry)) continue;
    ListedEntry e{m[4], std::stoull(m[2]), static_cast<uint32_t>(std::stoul(m[3])), m[1] == "d"};
    if (e.name == "." || e.name == "..") continue;
    size_t version = e.name.rfind(";1");
    if (version != std::string::npos) e.name.erase(version);
    if (e.name.size() > 1 && e.name.back() == '.') e.name.pop_back();
    folders[folder].push_back(e);
  }
  return folders;
}

class IsoImageReading : public ::testing::TestWithParam<bool> {};

TEST_P(IsoImageReading, FoldersAndFilesMatchIsoinfo) {
  bool joliet = GetParam();
  std::string image = MakeIsoImage(joliet ? "tree-joliet" : "tree-plain", TreeFiles(), joliet);
  LIsoImageReader reader;
  ASSERT_TRUE(reader.Open(U16(image).c_str())) << U8(reader.Error());
  EXPECT_EQ(reader.HasJolietNames(), joliet);

  auto listing = IsoinfoListing(image, joliet);
  ASSERT_EQ(listing.size(), 3u) << "isoinfo lists the root and two folders";
  for (const auto& [folder, expected] : listing) {
    std::vector<LIsoEntry> entries;
    ASSERT_TRUE(reader.ListFolder(U16(folder).c_str(), &entries)) << folder << ": " << U8(reader.Error());
    ASSERT_EQ(entries.size(), expected.size()) << folder;
    for (size_t i = 0; i < entries.size(); ++i) {
      EXPECT_EQ(U8(entries[i].name), expected[i].name) << folder;
      EXPECT_EQ(entries[i].firstSector, expected[i].sector) << expected[i].name;
      EXPECT_EQ(entries[i].size, expected[i].size) << expected[i].name;
      EXPECT_EQ(entries[i].folder, expected[i].folder) << expected[i].name;
      if (entries[i].folder) continue;
      std::string path = folder + expected[i].name;
      std::string isoPath = joliet ? path : path + (expected[i].name.find('.') == std::string::npos ? ".;1" : ";1");
      std::vector<std::string> args = {"/usr/bin/isoinfo", "-i", image, "-x", isoPath};
      if (joliet) args.insert(args.begin() + 1, "-J");
      std::vector<uint8_t> bytes;
      ASSERT_TRUE(reader.ReadFile(U16(path).c_str(), &bytes)) << path << ": " << U8(reader.Error());
      EXPECT_EQ(std::string(bytes.begin(), bytes.end()), ProgramOutput(args)) << path;
    }
  }
  if (joliet) {
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(reader.ReadFile(u"sub\\DEEPER\\Data.Bin", &bytes)) << "names match without regard to case";
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), TreeFiles().at("Sub/deeper/data.bin"));
  }
}

INSTANTIATE_TEST_SUITE_P(Names, IsoImageReading, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Joliet" : "Plain"; });

TEST(IsoImageReader, LookupErrors) {
  std::string image = MakeIsoImage("tree-joliet", TreeFiles(), true);
  LIsoImageReader reader;
  ASSERT_TRUE(reader.Open(U16(image).c_str()));
  std::vector<LIsoEntry> entries;
  std::vector<uint8_t> bytes;
  EXPECT_FALSE(reader.ListFolder(u"Missing", &entries));
  EXPECT_STRNE(U8(reader.Error()).c_str(), "");
  EXPECT_FALSE(reader.ListFolder(u"readme.txt", &entries)) << "a file is no folder";
  EXPECT_FALSE(reader.ReadFile(u"Sub", &bytes)) << "a folder is no file";
  EXPECT_FALSE(reader.ReadFile(u"readme.txt/more", &bytes));
  EXPECT_FALSE(reader.ReadFile(u"Sub/deeper/data.bin", &bytes, 99999)) << "above the caller's limit";
  EXPECT_TRUE(bytes.empty());
  ASSERT_TRUE(reader.ListFolder(u"/", &entries));
  EXPECT_EQ(entries.size(), 4u);
  EXPECT_STREQ(U8(reader.Error()).c_str(), "");
}

// Patches bytes of a copy of an image.
std::string PatchedCopy(const ScratchFolder& folder, const std::string& image, const std::string& name,
                        const std::vector<std::pair<size_t, std::string>>& patches, size_t keep = std::string::npos) {
  std::string bytes = ReadBytes(image);
  for (const auto& [offset, patch] : patches) bytes.replace(offset, patch.size(), patch);
  if (keep != std::string::npos) bytes.resize(keep);
  WriteBytes(folder.Native(name), bytes);
  return folder.Native(name);
}

// The byte offset of the first record in a folder's extent whose name
// starts with `name`.
size_t RecordOffset(const std::string& bytes, uint32_t folderSector, const std::string& name) {
  size_t start = static_cast<size_t>(folderSector) * 2048;
  for (size_t p = start; p < start + 2048 && bytes[p];) {
    size_t length = static_cast<uint8_t>(bytes[p]);
    if (bytes.compare(p + 33, name.size(), name) == 0) return p;
    p += length;
  }
  return std::string::npos;
}

TEST(IsoImageReader, DamagedImagesFailWithAMessage) {
  std::string image = MakeIsoImage("tree-plain", TreeFiles(), false);
  std::string bytes = ReadBytes(image);
  ASSERT_GT(bytes.size(), 40u * 2048);
  auto listing = IsoinfoListing(image, false);
  uint32_t rootSector = 0, deeperSector = 0;
  for (const ListedEntry& e : listing["/SUB/"])
    if (e.name == "DEEPER") deeperSector = e.sector;
  rootSector = static_cast<uint8_t>(bytes[16 * 2048 + 158]) | (static_cast<uint8_t>(bytes[16 * 2048 + 159]) << 8);
  ASSERT_NE(deeperSector, 0u);
  size_t data = RecordOffset(bytes, deeperSector, "DATA.BIN");
  size_t sub = RecordOffset(bytes, rootSector, "SUB");
  ASSERT_NE(data, std::string::npos);
  ASSERT_NE(sub, std::string::npos);
  uint32_t dataSector = 0;
  for (const ListedEntry& e : listing["/SUB/DEEPER/"]) dataSector = e.sector;

  ScratchFolder folder;
  struct Case {
    const char* what;
    std::string path;
    const char16_t* read;  // the file read, or the folder listed when it ends in '/'
  };
  const std::string huge("\xF0\xFF\xFF\x7F", 4);
  const Case cases[] = {
      {"file extent past the end", PatchedCopy(folder, image, "a.iso", {{data + 2, huge}}), u"SUB/DEEPER/DATA.BIN"},
      {"file size past the end", PatchedCopy(folder, image, "b.iso", {{data + 10, huge}}), u"SUB/DEEPER/DATA.BIN"},
      {"folder extent past the end", PatchedCopy(folder, image, "c.iso", {{sub + 2, huge}}), u"SUB/"},
      {"record longer than its folder", PatchedCopy(folder, image, "d.iso", {{data, std::string(1, '\x30')}, {data + 32, std::string(1, '\xFF')}}), u"SUB/DEEPER/DATA.BIN"},
      {"record shorter than its name", PatchedCopy(folder, image, "e.iso", {{data, std::string(1, '\x22')}}), u"SUB/DEEPER/DATA.BIN"},
      {"multi-extent file with no next piece", PatchedCopy(folder, image, "f.iso", {{data + 25, std::string(1, '\x80')}}), u"SUB/DEEPER/DATA.BIN"},
      {"image cut inside a file", PatchedCopy(folder, image, "g.iso", {}, static_cast<size_t>(dataSector) * 2048 + 1000), u"SUB/DEEPER/DATA.BIN"},
      {"image cut before a folder", PatchedCopy(folder, image, "h.iso", {}, static_cast<size_t>(deeperSector) * 2048), u"SUB/DEEPER/"},
  };
  for (const Case& c : cases) {
    LIsoImageReader reader;
    ASSERT_TRUE(reader.Open(U16(c.path).c_str())) << c.what << ": " << U8(reader.Error());
    std::u16string target = c.read;
    bool ok;
    if (target.back() == u'/') {
      std::vector<LIsoEntry> entries;
      ok = reader.ListFolder(target.c_str(), &entries);
    } else {
      std::vector<uint8_t> out;
      ok = reader.ReadFile(target.c_str(), &out);
    }
    EXPECT_FALSE(ok) << c.what;
    EXPECT_NE(U8(reader.Error()).find("damaged"), std::string::npos) << c.what << ": " << U8(reader.Error());
  }
}

TEST(IsoImageReader, RefusesWhatIsNoImage) {
  std::string image = MakeIsoImage("tree-plain", TreeFiles(), false);
  ScratchFolder folder;
  WriteBytes(folder.Native("empty.iso"), "");
  WriteBytes(folder.Native("text.iso"), std::string(40000, 'x'));
  PatchedCopy(folder, image, "sector.iso", {{16 * 2048 + 128, std::string("\x00\x02", 2)}});
  PatchedCopy(folder, image, "cut.iso", {}, 16 * 2048 + 100);
  for (const char* name : {"empty.iso", "text.iso", "sector.iso", "cut.iso", "missing.iso"}) {
    LIsoImageReader reader;
    EXPECT_FALSE(reader.Open(folder.Path(name).c_str())) << name;
    EXPECT_FALSE(reader.IsOpen()) << name;
    EXPECT_STRNE(U8(reader.Error()).c_str(), "") << name;
    std::vector<LIsoEntry> entries;
    EXPECT_FALSE(reader.ListFolder(u"", &entries)) << name;
  }
  LIsoImageReader reader;
  EXPECT_FALSE(reader.Open(nullptr));
}

TEST(DvdVideoImage, FindsTitleSetVobs) {
  std::map<std::string, std::string> dvd = {
      {"VIDEO_TS/VIDEO_TS.IFO", IsoTestBytes(2048, 1)},
      {"VIDEO_TS/VIDEO_TS.VOB", IsoTestBytes(3000, 2)},
      {"VIDEO_TS/VTS_01_0.IFO", IsoTestBytes(2048, 3)},
      {"VIDEO_TS/VTS_01_0.VOB", IsoTestBytes(2048, 4)},
      {"VIDEO_TS/VTS_01_2.VOB", IsoTestBytes(6000, 5)},
      {"VIDEO_TS/VTS_01_1.VOB", IsoTestBytes(5000, 6)},
      {"VIDEO_TS/VTS_02_1.VOB", IsoTestBytes(100, 7)},
      {"VIDEO_TS/VTS_00_1.VOB", IsoTestBytes(100, 8)},
      {"VIDEO_TS/VTS_01_X.VOB", IsoTestBytes(100, 10)},
      {"AUDIO_TS/keep", ""},
  };
  std::string image = MakeIsoImage("dvd-video", dvd, false);
  EXPECT_TRUE(IsDvdVideoImage(U16(image).c_str()));

  LIsoImageReader reader;
  ASSERT_TRUE(reader.Open(U16(image).c_str()));
  std::vector<LDvdVob> vobs;
  ASSERT_TRUE(ListDvdVideoVobs(reader, &vobs));
  std::map<std::string, uint32_t> sectors;
  auto listing = IsoinfoListing(image, false);
  for (const ListedEntry& e : listing["/VIDEO_TS/"]) sectors[e.name] = e.sector;
  const struct {
    int32_t title, part;
    const char* name;
  } expected[] = {{1, 1, "VTS_01_1.VOB"}, {1, 2, "VTS_01_2.VOB"}, {2, 1, "VTS_02_1.VOB"}};
  ASSERT_EQ(vobs.size(), std::size(expected)) << "menus (part 0), title 0 and names without numbers are no title VOBs";
  for (size_t i = 0; i < vobs.size(); ++i) {
    EXPECT_EQ(vobs[i].title, expected[i].title);
    EXPECT_EQ(vobs[i].part, expected[i].part);
    EXPECT_EQ(vobs[i].position, uint64_t{sectors[expected[i].name]} * 2048) << expected[i].name;
    EXPECT_EQ(vobs[i].size, dvd.at(std::string("VIDEO_TS/") + expected[i].name).size());
  }
}

TEST(DvdVideoImage, OtherImagesAndFilesAreNot) {
  std::string tree = MakeIsoImage("tree-joliet", TreeFiles(), true);
  std::string menusOnly = MakeIsoImage("dvd-menus-only", {{"VIDEO_TS/VIDEO_TS.IFO", "x"}, {"VIDEO_TS/VTS_01_0.VOB", "y"}}, false);
  std::string elsewhere = MakeIsoImage("dvd-vobs-elsewhere", {{"MOVIES/VTS_01_1.VOB", "z"}}, false);
  ScratchFolder folder;
  WriteBytes(folder.Native("junk.iso"), std::string(50000, '\x01'));
  for (const std::string& path : {tree, menusOnly, elsewhere, folder.Native("junk.iso"), folder.Native("none.iso")})
    EXPECT_FALSE(IsDvdVideoImage(U16(path).c_str())) << path;
  EXPECT_FALSE(IsDvdVideoImage(nullptr));
}

}  // namespace
