// The sound analysis cache's folder: where it goes, that it is made once,
// and when the cache moves its files there.
#include "project/SoundCacheFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>

#include "ScratchFolder.h"
#include "base/text/CharsetConversion.h"
#include "base/system/SettingsAccess.h"
#include "base/files/TempFiles.h"

namespace {

// Kept in a function-local static because the settings callback below is a lambda turned into a
// plain function pointer, which cannot capture the test's own state.
std::u16string& CacheSetting() {
  static std::u16string value;
  return value;
}

// Answers one name, whatever the section, and hands every other name back its default, so the code
// under test sees ordinary defaults apart from the cache folder.
const LSettingsFunctions kSettings = {
    [](const char16_t* section, const char16_t* name, const char16_t* def, char16_t* out) {
      const std::u16string v = std::u16string(name) == u"DefaultCacheFolder" ? CacheSetting() : def;
      // copy() writes no terminator, so at most 259 characters go in and the next line ends them;
      // a 300-character value fills indexes 0 to 258 and gets its zero at 259.
      v.copy(out, 259);
      out[std::min<size_t>(v.size(), 259)] = 0;
      return true;
    },
    nullptr, nullptr, nullptr, nullptr};

class RecordingCache : public LSoundAnalysisCache {
 public:
  void SetFolder(const char16_t* folder) override { calls.push_back("set " + Narrow(folder)); }
  void MoveToFolder(const char16_t* folder) override { calls.push_back("move " + Narrow(folder)); }
  static std::string Narrow(const char16_t* w) {
    LUtf8Buf utf8(w);
    return utf8.text;
  }
  std::vector<std::string> calls;
};

TEST(SoundCacheFolder, InsideTheCacheFolderMadeOnceMovedFromTheOlderPlace) {
  ScratchFolder cacheRoot, temp;
  // Points the temporary folder at an empty scratch folder, so that an older cache there exists
  // only once the test makes it.
  ScopedEnv tmpdir("TMPDIR", temp.Native(""));
  CacheSetting() = cacheRoot.Path();
  SetSettingsFunctions(&kSettings);
  RecordingCache cache;
  SetSoundAnalysisCache(&cache);

  char16_t folder[260];
  ASSERT_TRUE(SetUpSoundCacheFolder(folder));
  const std::string expected = cacheRoot.Native("RoduvidoCache/RoduvidoSoundCache");
  EXPECT_EQ(RecordingCache::Narrow(folder), expected);
  struct stat st {};
  EXPECT_EQ(stat(expected.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  ASSERT_TRUE(SetUpSoundCacheFolder(folder));  // a second start makes nothing new
  // Comparing the whole list also proves that neither start asked for a move.
  EXPECT_EQ(cache.calls, (std::vector<std::string>{"set " + expected, "set " + expected}));

  // An older copy in the temporary folder: the cache moves its files over.
  char16_t tempFolder[260];
  ASSERT_TRUE(GetTempFolder(tempFolder));
  // The name is appended with no separator, so this relies on GetTempFolder returning a path that
  // ends in one.
  const std::string older = RecordingCache::Narrow(tempFolder) + "RoduvidoSoundCache";
  ASSERT_EQ(mkdir(older.c_str(), 0700), 0);
  ASSERT_TRUE(SetUpSoundCacheFolder(folder));
  EXPECT_EQ(cache.calls.back(), "move " + expected);
  rmdir(older.c_str());

  // The registered cache and the static setting outlive this scope only as pointers and text; the
  // cache is a local, so it is unregistered before it is destroyed.
  SetSoundAnalysisCache(nullptr);
  SetSettingsFunctions(nullptr);
}

}  // namespace
