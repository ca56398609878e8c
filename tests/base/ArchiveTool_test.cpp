/*
 * Checks the building of 7-Zip command lines, the parsing of its technical listing and the judging
 * of entry names as plain functions, then runs the real program to list and extract. The fixture
 * tests build an archive with ZipWriter, save it through Zip() into a scratch folder and compare
 * the status, the files on disk and the messages in the sink. A status of 0 means success and 2
 * means failure. Without the program installed the fixture tests are skipped, while the plain ones
 * still run.
 */
#include "base/files/ArchiveTool.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ProcessTestSink.h"
#include "ScratchFolder.h"
#include "Utf.h"
#include "base/system/Components.h"
#include "base/files/TempFiles.h"
#include "platform/Thread.h"

namespace {

// A stored (uncompressed) zip file written by the test itself, so that
// entries the archive tool would never make ("../x", links) can be made.
class ZipWriter {
 public:
  // The third argument is a Unix mode in octal whose top bits give the kind: 0100000 a regular
  // file, 040000 a folder, 0120000 a symbolic link. A link stores its target as its data, and a
  // folder's name ends in a slash.
  void File(const std::string& name, const std::string& data) { Add(name, data, 0100644); }
  void Folder(const std::string& name) { Add(name + "/", "", 040755); }
  void Link(const std::string& name, const std::string& target) { Add(name, target, 0120777); }

  // Lays out the parts in the order zip requires: local headers with their data, the central
  // directory, the end record. The directory starts right after the local part, so out.size() is
  // its offset. The entry count appears twice, once for this disk and once for the whole archive.
  void Save(const std::string& path) const {
    std::string out = local_, central = central_;
    std::string end;
    Put32(&end, 0x06054b50);
    Put16(&end, 0);
    Put16(&end, 0);
    Put16(&end, count_);
    Put16(&end, count_);
    Put32(&end, static_cast<uint32_t>(central.size()));
    Put32(&end, static_cast<uint32_t>(out.size()));
    Put16(&end, 0);
    WriteBytes(path, out + central + end);
  }

 private:
  // Zip numbers are little-endian: 0x04034b50 goes out as the bytes 50 4b 03 04.
  static void Put16(std::string* s, uint32_t v) {
    s->push_back(static_cast<char>(v & 0xFF));
    s->push_back(static_cast<char>((v >> 8) & 0xFF));
  }
  static void Put32(std::string* s, uint32_t v) {
    Put16(s, v & 0xFFFF);
    Put16(s, v >> 16);
  }
  // CRC-32 as zip uses it, bit by bit with the reflected polynomial. The term 0u - (crc & 1) is
  // all ones when the lowest bit is set and 0 otherwise, so the polynomial is applied without a
  // branch.
  static uint32_t Crc(const std::string& data) {
    uint32_t crc = 0xFFFFFFFF;
    for (unsigned char c : data) {
      crc ^= c;
      for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    return ~crc;
  }
  void Add(const std::string& name, const std::string& data, uint32_t mode) {
    // Taken before anything is appended, since the central record must point at the start of this
    // entry's local header.
    uint32_t offset = static_cast<uint32_t>(local_.size());
    uint32_t crc = Crc(data);
    Put32(&local_, 0x04034b50);
    Put16(&local_, 10);
    Put16(&local_, 0);
    Put16(&local_, 0);  // stored
    Put32(&local_, 0);
    Put32(&local_, crc);
    Put32(&local_, static_cast<uint32_t>(data.size()));
    Put32(&local_, static_cast<uint32_t>(data.size()));
    Put16(&local_, static_cast<uint32_t>(name.size()));
    Put16(&local_, 0);
    local_ += name + data;
    Put32(&central_, 0x02014b50);
    Put16(&central_, 0x031E);  // made on Unix: the external attributes carry the mode
    Put16(&central_, 10);
    Put16(&central_, 0);
    Put16(&central_, 0);
    Put32(&central_, 0);
    Put32(&central_, crc);
    Put32(&central_, static_cast<uint32_t>(data.size()));
    Put32(&central_, static_cast<uint32_t>(data.size()));
    Put16(&central_, static_cast<uint32_t>(name.size()));
    Put16(&central_, 0);
    Put16(&central_, 0);
    Put16(&central_, 0);
    Put16(&central_, 0);
    // The upper half carries the Unix mode, and 0x10 is the DOS folder bit. A file of mode
    // 0100644, which is 0x81A4, gives 0x81A40000; a folder of 040755 gives 0x41ED0010. Without the
    // mode, nothing would tell a link from a file that holds its target as text.
    Put32(&central_, (mode << 16) | (mode & 040000 ? 0x10 : 0));
    Put32(&central_, offset);
    central_ += name;
    ++count_;
  }
  std::string local_, central_;
  uint32_t count_ = 0;
};

class ArchiveFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    char16_t tool[260];
    if (!FindInstalledComponent(u"7zip", tool)) GTEST_SKIP() << "the 7-Zip program (p7zip-full) is not installed";
  }
  std::u16string Zip(const std::string& name, const ZipWriter& zip) {
    zip.Save(scratch.Native(name));
    return scratch.Path(name);
  }
  ScratchFolder scratch;
  ProcessTestSink sink;
  // Starts at a value that no test expects, so a call that doesn't set it can't pass for a success
  // or a failure.
  int32_t result = -1;
};

// The names in the system's temporary folder that this thread's temporary folders take.
std::vector<std::string> TempFolderNames() {
  char16_t temp[260];
  if (!GetTempFolder(temp)) return {};
  // The thread id in the prefix keeps folders made by other threads out of the comparison.
  std::string prefix = "Roduvido-" + std::to_string(PlatformCurrentThreadId()) + "-";
  std::vector<std::string> names;
  for (const std::string& name : FolderNames(U8(temp)))
    if (name.rfind(prefix, 0) == 0) names.push_back(name);
  return names;
}

std::vector<std::string> Names(const LArchiveEntry* list) {
  std::vector<std::string> names;
  for (; list; list = list->next) names.push_back(U8(list->name) + ":" + std::to_string(list->size));
  return names;
}

// The tool's own switches come before the command, and the caller's arguments keep their order.
// The commands l, x, e and t read an archive and get a bare -p; a, d and rn change one and don't,
// and neither does rn with a leading slash.
TEST(SevenZipCommand, PasswordSwitchOnlyForReadingCommands) {
  struct Case {
    const char16_t* command;
    bool password;
  } cases[] = {{u"l", true}, {u"x", true}, {u"e", true}, {u"t", true},
               {u"a", false}, {u"d", false}, {u"rn", false}, {u"/rn", false}};
  for (const auto& c : cases) {
    LStrList arguments, command;
    arguments.Add(c.command);
    arguments.Add(u"archive.zip");
    ASSERT_TRUE(BuildSevenZipCommand(u"/usr/bin/7z", arguments, &command));
    std::vector<std::u16string> got(command.items, command.items + command.count);
    std::vector<std::u16string> expected = {u"/usr/bin/7z", u"-sccUTF-8"};
    if (c.password) expected.push_back(u"-p");
    expected.push_back(c.command);
    expected.push_back(u"archive.zip");
    EXPECT_EQ(got, expected);
  }
}

// Entries begin after the long line of dashes: the "Path = a.zip" above it describes the archive
// and must not appear in the list. Sizes stop at the int32_t maximum, so 5000000000 becomes
// 2147483647. Only the l of lrwxrwxrwx tells the link from a file.
TEST(SevenZipListing, ReadsTheTechnicalListing) {
  const char16_t* text =
      u"7-Zip 26.02\r\n\r\nListing archive: a.zip\r\n\r\n--\r\nPath = a.zip\r\nType = zip\r\n\r\n"
      u"----------\r\nPath = dir\r\nFolder = +\r\nSize = 0\r\nAttributes = D drwxr-xr-x\r\n\r\n"
      u"Path = dir/with space.txt\r\nFolder = -\r\nSize = 6\r\nAttributes =  -rw-r--r--\r\n\r\n"
      u"Path = link\r\nFolder = -\r\nSize = 16\r\nAttributes =  lrwxrwxrwx\r\n\r\n"
      u"Path = huge.bin\r\nSize = 5000000000\r\nAttributes = A\r\n";
  LArchiveEntry* list = nullptr;
  ASSERT_TRUE(ParseSevenZipListing(text, &list));
  EXPECT_EQ(Names(list), (std::vector<std::string>{"dir:0", "dir/with space.txt:6", "link:16", "huge.bin:2147483647"}));
  EXPECT_EQ(list->kind, LArchiveEntry::kFolder);
  EXPECT_EQ(list->next->kind, LArchiveEntry::kFile);
  EXPECT_EQ(list->next->next->kind, LArchiveEntry::kLink);

  // Text without the line of dashes succeeds with an empty list, whereas the overlong name below
  // fails the whole parse.
  ASSERT_TRUE(ParseSevenZipListing(u"no dashes\nPath = x\n", &list));
  EXPECT_EQ(list, nullptr);
  std::u16string longName = u"----------\nPath = " + std::u16string(260, u'n') + u"\n";
  EXPECT_FALSE(ParseSevenZipListing(longName.c_str(), &list));  // never cut
  EXPECT_EQ(list, nullptr);
}

// Two dots count only as a whole path part, so "..a", "b.." and "..." pass. Both kinds of slash
// separate parts, and a drive letter is refused with or without a slash after it.
TEST(SevenZipListing, SafeEntryNames) {
  for (const char16_t* name : {u"a.txt", u"dir/a.txt", u"dir\\a.txt", u"..a/b..", u"./a", u"a/.../b"})
    EXPECT_TRUE(IsSafeArchiveEntryName(name)) << U8(name);
  for (const char16_t* name : {u"", u"../x", u"a/../../x", u"a\\..\\x", u"..", u"/etc/passwd", u"\\x", u"C:x",
                               u"c:\\x", u"a\nb"})
    EXPECT_FALSE(IsSafeArchiveEntryName(name)) << U8(name);
}

TEST_F(ArchiveFixture, ListsFilesButNotFolders) {
  ZipWriter zip;
  zip.Folder("dir");
  zip.File("dir/a.txt", "hello");
  zip.File("with space.txt", "x y");
  LArchiveEntry* list = nullptr;
  ListArchive(&result, &sink, Zip("t.zip", zip).c_str(), &list);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(Names(list), (std::vector<std::string>{"dir/a.txt:5", "with space.txt:3"}));
  FreeArchiveList(&list);

  ListArchive(&result, &sink, scratch.Path("missing.zip").c_str(), &list);
  EXPECT_EQ(result, 2);
  WriteBytes(scratch.Native("junk.zip"), "not an archive");
  ListArchive(&result, &sink, scratch.Path("junk.zip").c_str(), &list);
  EXPECT_EQ(result, 2);  // the tool's exit status counts
  EXPECT_EQ(list, nullptr);
}

TEST_F(ArchiveFixture, ExtractsEverythingAndReplacesFiles) {
  ZipWriter zip;
  zip.Folder("dir");
  zip.File("dir/a.txt", "hello");
  zip.File("top.txt", "new");
  zip.Link("dir/link", "a.txt");  // inside: allowed
  std::u16string archive = Zip("t.zip", zip);
  // The target exists beforehand with one file that the archive also has and one that it hasn't,
  // so both replacing and leaving alone are tested.
  mkdir(scratch.Native("out").c_str(), 0755);
  WriteBytes(scratch.Native("out/top.txt"), "old");
  WriteBytes(scratch.Native("out/keep.txt"), "kept");
  ExtractArchive(&result, &sink, archive.c_str(), scratch.Path("out").c_str());
  EXPECT_EQ(result, 0);
  EXPECT_EQ(ReadBytes(scratch.Native("out/dir/a.txt")), "hello");
  EXPECT_EQ(ReadBytes(scratch.Native("out/top.txt")), "new");
  EXPECT_EQ(ReadBytes(scratch.Native("out/keep.txt")), "kept");
  EXPECT_EQ(ReadBytes(scratch.Native("out/dir/link")), "hello");
  EXPECT_EQ(FolderNames(scratch.Native("out")), (std::vector<std::string>{"dir", "keep.txt", "top.txt"}));

  // Extracting into a folder whose name the tool would read as a wildcard.
  ExtractArchive(&result, &sink, archive.c_str(), scratch.Path("out*").c_str());
  EXPECT_EQ(result, 2);
}

TEST_F(ArchiveFixture, RefusesEntriesThatLeaveTheTarget) {
  struct Case {
    const char* why;
    ZipWriter zip;
  };
  std::vector<Case> cases(5);
  cases[0].why = "a parent step";
  cases[0].zip.File("../escaped.txt", "x");
  cases[1].why = "an absolute path";
  cases[1].zip.File(scratch.Native("escaped.txt"), "x");
  cases[2].why = "a link leading out";
  cases[2].zip.Link("link", "../../escaped.txt");
  cases[3].why = "an absolute link";
  cases[3].zip.Link("link", scratch.Native("escaped.txt"));
  cases[4].why = "a file written through the archive's own link";
  // The link is stored before the file that goes through it. Unpacked in that order,
  // link/escaped.txt would land in the scratch folder itself, where the check below looks for it.
  cases[4].zip.Link("link", "..");
  cases[4].zip.File("link/escaped.txt", "x");
  for (size_t i = 0; i < cases.size(); ++i) {
    // An ordinary entry in every archive shows that one refused entry stops the whole extraction
    // and not just itself.
    cases[i].zip.File("ok.txt", "fine");
    std::string out = "out" + std::to_string(i);
    ExtractArchive(&result, &sink, Zip("bad" + std::to_string(i) + ".zip", cases[i].zip).c_str(),
                   scratch.Path(out).c_str());
    EXPECT_EQ(result, 2) << cases[i].why;
    EXPECT_FALSE(Exists(scratch.Native("escaped.txt"))) << cases[i].why;
    EXPECT_FALSE(Exists(scratch.Native(out + "/link"))) << cases[i].why;
    EXPECT_FALSE(Exists(scratch.Native(out + "/ok.txt"))) << cases[i].why;  // nothing half done
  }
}

TEST_F(ArchiveFixture, ExtractsOneEntryUnderAnyName) {
  ZipWriter zip;
  zip.File("Top.TXT", "top");
  zip.File("dir/inner.txt", "inner");
  zip.Link("link", "/etc/passwd");
  std::u16string archive = Zip("t.zip", zip);
  WriteBytes(scratch.Native("existing.txt"), "old");
  struct Case {
    const char16_t* entry;
    const char* target;
    int32_t result;
    const char* content;
  } cases[] = {
      {u"Top.TXT", "top.txt", 0, "top"},
      {u"dir/inner.txt", "renamed.txt", 0, "inner"},
      {u"dir/inner.txt", "existing.txt", 0, "inner"},  // replaced
      {u"missing.txt", "missing.txt", 2, "<missing>"},
      {u"link", "link", 2, "<missing>"},  // a link is never placed
      {u"*", "star.txt", 2, "<missing>"},  // no wildcards
  };
  std::vector<std::string> before = TempFolderNames();
  for (const auto& c : cases) {
    ExtractArchiveFile(&result, &sink, archive.c_str(), c.entry, scratch.Path(c.target).c_str());
    EXPECT_EQ(result, c.result) << U8(c.entry);
    EXPECT_EQ(ReadBytes(scratch.Native(c.target)), c.content) << U8(c.entry);
  }
  EXPECT_EQ(TempFolderNames(), before);  // no temporary folder left behind, whatever happened
}

TEST_F(ArchiveFixture, ExtractsAZipEntryByEntryWithProgress) {
  ZipWriter zip;
  zip.File("a.txt", "a");
  zip.Folder("sub");
  zip.File("sub/b.txt", "b");
  ExtractZipWithProgress(&result, &sink, Zip("t.zip", zip).c_str(), scratch.Path("dest").c_str());
  EXPECT_EQ(result, 0);
  EXPECT_EQ(ReadBytes(scratch.Native("dest/a.txt")), "a");
  EXPECT_EQ(ReadBytes(scratch.Native("dest/sub/b.txt")), "b");
  // The folder isn't counted as a step: with two files the second begins at 1/2, where three
  // entries would give thirds.
  EXPECT_EQ(sink.progress, (std::vector<double>{0, 0, 0.5}));
  ASSERT_EQ(sink.texts.size(), 2u);
  EXPECT_EQ(sink.texts[1].first, u"b.txt");

  ZipWriter bad;
  bad.File("../escaped.txt", "x");
  ProcessTestSink badSink;
  ExtractZipWithProgress(&result, &badSink, Zip("bad.zip", bad).c_str(), scratch.Path("dest2").c_str());
  EXPECT_EQ(result, 2);
  EXPECT_FALSE(Exists(scratch.Native("escaped.txt")));
  EXPECT_EQ(badSink.errors, std::vector<std::u16string>{u"File could not be extracted from Zip file: ../escaped.txt"});

  ProcessTestSink missingSink;
  ExtractZipWithProgress(&result, &missingSink, scratch.Path("none.zip").c_str(), scratch.Path("dest3").c_str());
  EXPECT_EQ(result, 2);
  EXPECT_EQ(missingSink.errors,
            std::vector<std::u16string>{u"Zip file could not be opened: " + scratch.Path("none.zip")});
}

}  // namespace
