// Plug-in types and presets: the kind in the settings, shared types through
// handles, VST program names, and saved types whose items are checked.
#include <algorithm>
#include <cstring>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "ScratchFolder.h"
#include "audio/effects/BuiltInEffects.h"
#include "audio/effects/PluginTypes.h"
#include "base/files/BufferedFile.h"
#include "base/formats/SdfReader.h"
#include "base/formats/SdfWriter.h"
#include "base/system/SettingsAccess.h"

namespace {

// The map is a function-local static, so the settings lambdas below can reach it without capturing
// anything, which lets them convert to plain function pointers. Keys are the section, a backslash
// and the name, as in Settings\AudioPluginType.
std::map<std::u16string, std::u16string>& Store() {
  static std::map<std::u16string, std::u16string> values;
  return values;
}

// A settings store in memory while the test runs.
class MemorySettings {
 public:
  MemorySettings() {
    // The map outlives each test, so it is emptied here; otherwise a value written by one test
    // would answer the reads of the next.
    Store().clear();
    static const LSettingsFunctions functions = {
        [](const char16_t* s, const char16_t* n, const char16_t* d, char16_t* out) {
          auto it = Store().find(std::u16string(s) + u"\\" + n);
          std::u16string v = it == Store().end() ? d : it->second;
          // The copy takes at most 259 characters and adds no terminator, so the next line writes
          // the zero, at index 259 at the latest. Callers therefore need room for 260 characters.
          v.copy(out, 259);
          out[std::min<size_t>(v.size(), 259)] = 0;
          return it != Store().end();
        },
        [](const char16_t* s, const char16_t* n, int32_t d) {
          auto it = Store().find(std::u16string(s) + u"\\" + n);
          // Each character is narrowed to one byte, which is enough for digits. Text that does not
          // begin with a number would make stol throw, so integer settings must hold numbers.
          return it == Store().end() ? d : static_cast<int32_t>(std::stol(std::string(it->second.begin(), it->second.end())));
        },
        [](const char16_t*, const char16_t*, bool d) { return d; },
        [](const char16_t* s, const char16_t* n, const char16_t* t) {
          Store()[std::u16string(s) + u"\\" + n] = t;
          return 0;
        },
        [](const char16_t* s, const char16_t* n, int32_t v) {
          std::string text = std::to_string(v);
          Store()[std::u16string(s) + u"\\" + n] = std::u16string(text.begin(), text.end());
          return 0;
        }};
    SetSettingsFunctions(&functions);
  }
  ~MemorySettings() { SetSettingsFunctions(nullptr); }
};

TEST(PluginType, TheKindLivesInTheSettingsUnderItsPrefix) {
  MemorySettings settings;
  LPluginType type;
  EXPECT_EQ(std::u16string(type.GetName()), u"Undefined Plugin Type");
  type.kind = 2;
  type.WriteSettings(u"Audio");
  EXPECT_EQ(Store()[u"Settings\\AudioPluginType"], u"2");
  LPluginType read;
  read.ReadSettings(u"Audio");
  EXPECT_EQ(read.kind, 2);
  // The stored 7 is outside the accepted kinds, and reading it gives 0 instead of keeping the 2
  // that was read before.
  Store()[u"Settings\\AudioPluginType"] = u"7";
  read.ReadSettings(u"Audio");
  EXPECT_EQ(read.kind, 0);
  read.kind = 1;
  // Nothing is stored under this prefix, so the read must overwrite the 1 with the default; a
  // reused object may not keep a stale kind.
  read.ReadSettings(u"Other");
  EXPECT_EQ(read.kind, 0);
}

TEST(PluginType, ATypeSharedByTwoHandlesLivesUntilTheSecondGoes) {
  auto* type = new LPluginType();
  auto* first = new LPluginTypeRef(type);
  {
    LPluginTypeRef second(*first);
    // Making a handle from the raw pointer and copying that handle count once each. Deleting the
    // first then leaves one, and the type stays alive for the second handle.
    EXPECT_EQ(type->refCount.load(), 2);
    delete first;
    EXPECT_EQ(type->refCount.load(), 1);
    EXPECT_EQ(second.get(), type);
  }
  LPluginTypeRef a, b;
  a.get()->SetName(u"alpha");
  b.get()->SetName(u"Beta");
  // By character code 'B' (0x42) comes before 'a' (0x61), so this order holds only when the
  // comparison ignores case.
  EXPECT_TRUE(a < b);
  EXPECT_FALSE(b < a);
}

TEST(VstProgram, NamesAreCutTo27CharactersAndAnEmptyProgramIsInvalid) {
  LVstProgram empty;
  EXPECT_FALSE(empty.IsValid());
  char16_t name[260] = u"x";
  EXPECT_EQ(empty.GetName(name)[0], 0);
  unsigned char image[60] = {};
  uint32_t magic = 0x43636E4B;
  std::memcpy(image, &magic, 4);
  LVstProgram program;
  ASSERT_TRUE(program.SetChunk(image, sizeof image));
  EXPECT_TRUE(program.IsValid());
  program.SetName(u"A program name of forty characters long!");
  EXPECT_EQ(std::u16string(program.GetName(name)), u"A program name of forty cha");
  LVstProgram tooShort;
  ASSERT_TRUE(tooShort.SetChunk(image, 40));
  tooShort.SetName(u"no room");  // the name bytes lie past its end: nothing written
  EXPECT_EQ(tooShort.GetName(name)[0], 0);
}

class PluginTypeFile : public ::testing::Test {
 protected:
  template <typename Fill>
  void Write(Fill fill) {
    // The file is created anew on each call, so nothing of an earlier image remains. A failed
    // assertion here leaves Write alone and not the calling test, which is why the tests assert
    // the result of Load.
    LFileHandle file = PlatformCreateFile(folder_.Path("type.lsdf").c_str(), kFileAccessRead | kFileAccessWrite,
                                          kFileShareRead, kFileCreateAlways);
    ASSERT_NE(file, kInvalidFileHandle);
    LSdfWriter writer(file);
    // The 77 must match the number given to the reader's Open in Load. The 0x100 container that
    // follows is the first child of the root, and that child is what Load hands to the type.
    ASSERT_TRUE(SdfBeginFile(&writer, 77));
    writer.BeginChunk(0x100, kSdfContainer, -1);
    fill(&writer);
    writer.EndChunk();
    ASSERT_TRUE(SdfWriterFinish(&writer));
    PlatformCloseFile(file);
  }
  bool Load(LPluginTypeRef* ref) {
    LBufferedFile file;
    if (!file.Open(folder_.Path("type.lsdf").c_str(), 0)) return false;
    LSdfReader reader(&file);
    if (!reader.Open(77)) return false;
    LSdfChildIterator root(&reader, reader.root);
    if (!SdfChildValid(&root)) return false;
    ref->Load(&reader, root.child);
    // The result tells whether the reader is still in order, not whether any item was taken. A
    // file whose items are all skipped therefore loads successfully and leaves the defaults.
    return reader.ok;
  }
  ScratchFolder folder_;
};

TEST_F(PluginTypeFile, ATypeSavesAndLoadsItsKindAndName) {
  LPluginTypeRef saved;
  saved.get()->kind = 1;
  saved.get()->SetName(u"Reverb Plug");
  Write([&](LSdfWriter* w) { saved.Save(w); });
  LPluginTypeRef loaded;
  ASSERT_TRUE(Load(&loaded));
  EXPECT_EQ(loaded.get()->GetKind(), 1);
  EXPECT_EQ(std::u16string(loaded.get()->GetName()), u"Reverb Plug");
}

TEST_F(PluginTypeFile, ItemsOfTheWrongTypeOrSizeAreSkipped) {
  // 70000 bytes lie above the 65536 limit, so the name is refused for its length alone.
  const std::string huge(70000, 'n');
  Write([&](LSdfWriter* w) {
    w->WriteFloat(0x4001, 1.0f);  // a kind that is no integer
    w->BeginChunk(0x4000, kSdfContainer, -1);
    SdfWriteInt(w, 0x4001, 99);                // a kind out of range
    w->WriteString(0x4002, huge.c_str());      // a name above 64 KiB
    w->EndChunk();
  });
  LPluginTypeRef loaded;
  ASSERT_TRUE(Load(&loaded));
  EXPECT_EQ(loaded.get()->GetKind(), 0);
  EXPECT_EQ(std::u16string(loaded.get()->GetName()), u"Undefined Plugin Type");
}

}  // namespace
