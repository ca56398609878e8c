// Zip components: an installed component's folder is found; a package is
// unpacked only when its SHA-256 is the one pinned for its name, and a
// pinned package whose entries climb out with ".." or name an absolute
// path is refused with nothing written outside.
#include "base/system/ZipComponents.h"

#include <cstdlib>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "ScratchFolder.h"
#include "base/threads/SilentProgressSink.h"
#include "platform/FileSystem.h"

namespace {

bool Exists(const std::string& path) { return std::ifstream(path).good(); }

class ZipComponents : public ::testing::Test {
 protected:
  void SetUp() override {
    root = scratch.Native("components");
    ASSERT_TRUE(PlatformCreateFolder(scratch.Path("components").c_str(), true));
    SetZipComponentFolder(scratch.Path("components").c_str());
  }
  void TearDown() override {
    SetZipComponentPins(nullptr, 0);
    SetZipComponentFolder(nullptr);
  }
  // A zip of the given entries (name, text) made by Python's zipfile, which
  // stores names as given.
  std::string Package(const std::string& name, const std::string& entries) {
    const std::string path = root + "/" + name + ".zip";
    const std::string command = "python3 -c \"import zipfile,sys; z=zipfile.ZipFile(sys.argv[1],'w'); " + entries +
                                "; z.close()\" '" + path + "'";
    EXPECT_EQ(std::system(command.c_str()), 0);
    return path;
  }
  std::string Digest(const std::string& path) {
    char hex[65];
    EXPECT_TRUE(Sha256OfFile(U16(path).c_str(), hex));
    return hex;
  }

  ScratchFolder scratch;
  std::string root;
  LSilentProgressSink silent;
};

TEST_F(ZipComponents, APackageIsUnpackedOnlyWithItsPinnedDigest) {
  const std::string package = Package("model", "z.writestr('model.nn', 'weights')");
  const std::string digest = Digest(package);
  char16_t folder[260];
  // No pin, then another digest: refused, nothing unpacked.
  EXPECT_FALSE(EnsureZipComponentInstalled(u"model", &silent, folder));
  const std::string other(64, 'a');
  LZipComponentPin wrong[] = {{u"model", other.c_str()}};
  SetZipComponentPins(wrong, 1);
  EXPECT_FALSE(EnsureZipComponentInstalled(u"model", &silent, folder));
  EXPECT_FALSE(Exists(root + "/model/model.nn"));
  LZipComponentPin pins[] = {{u"other", other.c_str()}, {u"model", digest.c_str()}};
  SetZipComponentPins(pins, 2);
  ASSERT_TRUE(EnsureZipComponentInstalled(u"model", &silent, folder));
  EXPECT_EQ(std::u16string(folder), U16(root + "/model/"));
  EXPECT_TRUE(Exists(root + "/model/model.nn"));
  // Installed: found without its package.
  std::remove(package.c_str());
  EXPECT_TRUE(EnsureZipComponentInstalled(u"model", &silent, folder));
}

TEST_F(ZipComponents, PinnedPackagesWithEntriesOutsideTheirFolderAreRefused) {
  const std::string climbing = Package("climb", "z.writestr('../escaped.txt', 'x')");
  const std::string absolute = Package("absolute", "z.writestr('/tmp/roduvido_absolute_entry.txt', 'x')");
  const std::string digestA = Digest(climbing), digestB = Digest(absolute);
  LZipComponentPin pins[] = {{u"climb", digestA.c_str()}, {u"absolute", digestB.c_str()}};
  SetZipComponentPins(pins, 2);
  char16_t folder[260];
  EXPECT_FALSE(EnsureZipComponentInstalled(u"climb", &silent, folder));
  EXPECT_FALSE(EnsureZipComponentInstalled(u"absolute", &silent, folder));
  EXPECT_FALSE(Exists(root + "/escaped.txt"));
  EXPECT_FALSE(Exists(scratch.Native("escaped.txt")));
  // Names that are paths themselves are never components.
  EXPECT_FALSE(EnsureZipComponentInstalled(u"../components", &silent, folder));
  EXPECT_FALSE(EnsureZipComponentInstalled(u"a/b", &silent, folder));
  EXPECT_FALSE(EnsureZipComponentInstalled(u"", &silent, folder));
}

}  // namespace
