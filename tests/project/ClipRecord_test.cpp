// The clip record in full and description mode.
#include <gtest/gtest.h>

#include <string>

#include "ProjectDoubles.h"
#include "Utf.h"

namespace {

// Checks the text form of a clip, key=value pairs joined by '&'. WriteRecord produces the full
// record, ReadRecord parses it back into the same fields, and WriteParams in description mode
// writes a shorter text without handle or name. The tests either compare whole strings, so key
// order counts as much as the values, or read hand-written records into a clip and look at its
// fields. A clip is often read into more than once, and what a missing key does to the old value
// differs from key to key.
class ClipRecord : public ProjectTest {
 protected:
  static std::string Full(const LClip& clip) {
    LStringA text;
    clip.WriteRecord(&text);
    return text.c_str();
  }
  // The rawTimes flag chooses between the stored times and the played ones. When other is given,
  // the times come from that clip while the effects still come from clip.
  static std::string Description(const LClip& clip, bool rawTimes, const LClip* other = nullptr) {
    LStringA text;
    clip.WriteParams(&text, false, rawTimes, nullptr, other);
    return text.c_str();
  }
  // The handle differs from clip to clip, so expected texts take it from the clip under test.
  static std::string H(const LClip& clip) { return "h=" + std::to_string(clip.GetHandle()); }
};

TEST_F(ClipRecord, FullModeWritesEveryKeyThatIsNotDefault) {
  // The first switch lets hclaw and lenclaw be written; the second belongs to the transparency
  // check.
  SetClipSwitchesForTesting(1, 0);
  TestClip clip;
  clip.sphereOn = true;
  clip.sphereHorizontal = 5;
  // '&' and '=' are the record's own separators, so the name has to come out as a%26b%3Dc or the
  // parser would split it.
  clip.name.Assign(u"a&b=c");
  clip.note.Assign(u"n");
  clip.folder = 7;
  clip.in = 1000;
  clip.out = 5000;
  clip.length = 10000;
  clip.cacheIdWithEffects = 12;
  clip.cacheWithEffectsFullSize = true;
  clip.cacheIdNoEffects = 13;
  // The field is a signed 16-bit number, so 40000 is held as -25536; the writer has to print it as
  // unsigned to get 40000 back.
  clip.savedAudioCacheId = static_cast<int16_t>(40000);
  clip.savedAudioFrames = 123;
  clip.fromLibrary = true;
  // Keys left at their default, such as sphve and vchnoeffectshd, are absent. The duration is 5000
  // - 1000 = 4000 and not the length of 10000, and thumbpos is the in point although no position
  // was set.
  const std::string expected = H(clip) +
                               "&type=3&sphen=1&sphho=5&name=a%26b%3Dc&note=n&hfolder=7&in=1000&out=5000&duration=4000"
                               "&thumbpos=1000&vch=12&vchhd=1&vchnoeffects=13&hclaw=40000&lenclaw=123&qvxlibrary=1\n";
  EXPECT_EQ(Full(clip), expected);

  TestClip read;
  EXPECT_EQ(read.ReadRecord(expected.c_str()), 0);
  EXPECT_EQ(std::u16string(read.name.c_str()), u"a&b=c");
  // Reading takes over the handle of the record, so both clips now carry the same one.
  EXPECT_EQ(read.GetHandle(), clip.GetHandle());
  EXPECT_EQ(read.GetLength(), 4000);  // "duration" is out - in
  EXPECT_EQ(Full(read), expected);
}

TEST_F(ClipRecord, NewKindsWriteTypeZeroAndTheirType) {
  struct Case {
    int32_t type;
    const char* keys;
  };
  for (const Case& c : {Case{kClipTitle, "&type=0&newtype=8&"}, Case{kClipPlaceholderAudio, "&type=0&newtype=11&"},
                        Case{kClipPlaceholderVideo, "&type=0&newtype=10&"}, Case{kClipVideo, "&type=3&hfolder"}}) {
    TestClip clip(c.type);
    // The comparison stops at the end of the expected keys. Their closing '&' keeps newtype=10
    // from matching a longer number, and "&type=3&hfolder" shows that a plain video gets no
    // newtype.
    EXPECT_EQ(Full(clip).substr(H(clip).size(), std::string(c.keys).size()), c.keys) << c.type;
  }
}

TEST_F(ClipRecord, HandlesAreWhole64BitValuesAndIgnoreEmptyOrNegativeText) {
  TestClip clip;
  const LHandle own = clip.GetHandle();
  for (const char* record : {"h=", "h=-3", "name=x", "h=-"}) {
    clip.ReadRecord(record);
    EXPECT_EQ(clip.GetHandle(), own) << record;
  }
  // Both numbers are above 4294967296, so a 32-bit step anywhere on the way would change them.
  clip.ReadRecord("h=5000000000&hfolder=6000000000");
  EXPECT_EQ(clip.GetHandle(), int64_t{5000000000});
  EXPECT_EQ(clip.folder, int64_t{6000000000});
  EXPECT_EQ(Full(clip).substr(0, 42), "h=5000000000&type=3&hfolder=6000000000&in=");
}

TEST_F(ClipRecord, NamesAreCutAt259Characters) {
  TestClip clip;
  // The excess is dropped silently and the first 259 characters stay.
  clip.ReadRecord(("name=" + std::string(300, 'x')).c_str());
  EXPECT_EQ(std::u16string(clip.name.c_str()), std::u16string(259, u'x'));
  // A name of 200 accented letters (400 bytes of UTF-8) reads back whole.
  TestClip accented;
  accented.name.Assign(std::u16string(200, u'\u00E9').c_str());
  TestClip read;
  read.ReadRecord(Full(accented).c_str());
  EXPECT_EQ(std::u16string(read.name.c_str()), std::u16string(200, u'\u00E9'));
  // Longer names are cut at a character, never inside one.
  accented.name.Assign((std::u16string(258, u'a') + u"\U0001F600").c_str());
  // The last character takes two UTF-16 units, which makes 260 in total. A cut at 259 would leave
  // half of it, so it goes as a whole and 258 units remain.
  read.ReadRecord(Full(accented).c_str());
  EXPECT_EQ(std::u16string(read.name.c_str()), std::u16string(258, u'a'));
}

TEST_F(ClipRecord, NoteIsReplacedOrEmptied) {
  TestClip clip;
  clip.note.Assign(u"old");
  clip.ReadRecord("note=%C3%A9t%C3%A9");
  EXPECT_EQ(U8(clip.note.c_str()), "\xC3\xA9t\xC3\xA9");
  // A record without the note key empties the note, whereas missing in and out keys leave the old
  // times alone.
  clip.ReadRecord("name=x");
  EXPECT_TRUE(clip.note.IsEmpty());
}

TEST_F(ClipRecord, TimesOutOfRangeKeepTheOldValues) {
  TestClip clip;
  clip.in = 300;
  clip.out = 900;
  clip.modified = false;
  // A negative and an empty value both count as not given, so 300 and 900 stay and the length
  // becomes 900 - 300 = 600.
  clip.ReadRecord("in=-5&out=");
  EXPECT_EQ(clip.GetIn(), 300);
  EXPECT_EQ(clip.GetOut(), 900);
  EXPECT_EQ(clip.GetLength(), 600);  // duration defaults to out - in
  clip.modified = false;
  // Times equal to the stored ones do not count as a change, so the flag stays clear even with a
  // thumbpos in the record.
  clip.ReadRecord("in=300&out=900&duration=600&thumbpos=5");
  EXPECT_FALSE(clip.modified);
  clip.ReadRecord("in=301");
  EXPECT_TRUE(clip.modified);
}

TEST_F(ClipRecord, TimesPastTheSignedRangeAreHeldToTheLongestClipTime) {
  // The values include the largest int64_t, one above it and numbers beyond 64 bits. A time that
  // is not given stays at 300 or 900, so the first row ends with a negative length. In the fourth
  // row the duration is held to the limit on its own and not derived from out - in.
  const struct {
    const char* record;
    int64_t in, out, length;
  } cases[] = {
      {"in=9223372036854775807", kMaxClipTime, 900, 900 - kMaxClipTime},
      {"in=9223372036854775807&out=9223372036854775807", kMaxClipTime, kMaxClipTime, 0},
      {"out=9223372036854775808", 300, kMaxClipTime, kMaxClipTime - 300},
      {"out=99999999999999999999999&duration=18446744073709551615", 300, kMaxClipTime, kMaxClipTime},
      {"in=4398046511104&out=4398046511105", kMaxClipTime, kMaxClipTime, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.record);
    TestClip clip;
    clip.in = 300;
    clip.out = 900;
    clip.ReadRecord(c.record);
    EXPECT_EQ(clip.GetIn(), c.in);
    EXPECT_EQ(clip.GetOut(), c.out);
    EXPECT_EQ(clip.GetLength(), c.length);
    // The thumbnail position must not go negative, even where the length does.
    EXPECT_GE(clip.thumbnailPosition, 0);
  }
}

TEST_F(ClipRecord, MissingThumbnailPositionStoresTheComputedTime) {
  TestClip clip;
  clip.ReadRecord("in=2000&out=62000&duration=120000");
  // The middle of 2000 and 62000 is 32000, and it is stored in the field rather than worked out at
  // each use.
  EXPECT_EQ(clip.thumbnailPosition, 32000);
  clip.ReadRecord("in=2000&out=62000&duration=120000&thumbpos=-1");
  EXPECT_EQ(clip.thumbnailPosition, 32000);
}

TEST_F(ClipRecord, SavedAudioKeysAreWrittenUnderTheSwitchButAlwaysRead) {
  TestClip clip;
  clip.ReadRecord("hclaw=77&lenclaw=9");
  EXPECT_EQ(clip.savedAudioCacheId, 77);
  EXPECT_EQ(clip.savedAudioFrames, 9);
  EXPECT_EQ(Full(clip).find("hclaw"), std::string::npos);  // switch off
  SetClipSwitchesForTesting(1, 0);
  EXPECT_NE(Full(clip).find("&hclaw=77&lenclaw=9"), std::string::npos);
  // A negative id is stored as -2 and empty frames as 0. With that id the writer leaves both keys
  // out, although the switch is still on.
  clip.ReadRecord("hclaw=-1&lenclaw=");
  EXPECT_EQ(clip.savedAudioCacheId, -2);
  EXPECT_EQ(clip.savedAudioFrames, 0);
  EXPECT_EQ(Full(clip).find("hclaw"), std::string::npos);
}

TEST_F(ClipRecord, OtherKeysRead) {
  TestClip clip;
  // A flag is true for any of the nonzero numbers used here, 1, 2 and 10. The cache id keeps its
  // low 16 bits: 70000 - 65536 = 4464.
  clip.ReadRecord("sphen=2&sphho=-4&sphve=9&vch=70000&vchhd=1&vchnoeffects=3&vchnoeffectshd=10&qvxlibrary=1");
  EXPECT_TRUE(clip.sphereOn);
  EXPECT_EQ(clip.sphereHorizontal, -4);
  EXPECT_EQ(clip.sphereVertical, 9);
  EXPECT_EQ(clip.cacheIdWithEffects, static_cast<uint16_t>(70000));
  EXPECT_TRUE(clip.cacheWithEffectsFullSize);
  EXPECT_EQ(clip.cacheIdNoEffects, 3);
  EXPECT_TRUE(clip.cacheNoEffectsFullSize);
  EXPECT_TRUE(clip.fromLibrary);
  // The qvxlibrary key is missing this time, and that alone resets the flag.
  clip.ReadRecord("sphen=0&vchhd=0");
  EXPECT_FALSE(clip.sphereOn);
  EXPECT_FALSE(clip.cacheWithEffectsFullSize);
  EXPECT_FALSE(clip.fromLibrary);
}

TEST_F(ClipRecord, DescriptionModeDescribesWhatTheClipShows) {
  TestClip clip;
  clip.in = 1000;
  clip.out = 5000;
  clip.length = 10000;
  clip.name.Assign(u"not described");
  // The effect list is written even when empty, with its own text encoded: size%3D0 stands for
  // size=0. The duration here is the clip's length, not out - in.
  EXPECT_EQ(Description(clip, true), "type=3&duration=10000&effect=size%3D0");

  TestEffect* keyed = AddEffect(clip.chain, 5);
  keyed->params = "k";
  keyed->keys = {0.5};
  AddEffect(clip.chain, 6)->active = false;  // inactive effects are not described
  clip.fromLibrary = true;
  // The inner text is encoded once by itself and again as a value, so the space in "Default
  // Preset" turns into %20 and then %2520.
  EXPECT_EQ(Description(clip, true),
            "type=3&duration=10000&effect=size%3D1%26type0%3D5%26preset0%3DDefault%2520Preset%26data0%3Dk"
            "&in=1000&out=5000&qvxlibrary=1");

  TestClip other;
  other.in = 10;
  other.out = 20;
  other.length = 30;
  // The duration is 30, the length of the other clip, instead of 10000.
  EXPECT_EQ(Description(clip, true, &other).substr(0, 24), "type=3&duration=30&effec");
}

TEST_F(ClipRecord, DescriptionWithPlayedTimes) {
  TestClip clip;
  clip.in = 1000;
  clip.out = 5000;
  clip.length = 10000;
  clip.path = u"/v.mp4";
  services.videoLength = 30000;
  EXPECT_EQ(Description(clip, false), "type=3&duration=10000");
  clip.chain.speed = -1.0;  // reversed: still the clip's own length
  EXPECT_EQ(Description(clip, false), "type=3&duration=10000");
  clip.chain.speed = 2.0;  // the whole file plays
  EXPECT_EQ(Description(clip, false), "type=3&duration=30000");
  services.videoLength = -1;  // no source opens: the played length
  // The length of 10000 at speed 2 covers 20000 of the source.
  EXPECT_EQ(Description(clip, false), "type=3&duration=20000");
  TestClip image(kClipImage);
  image.length = 4000;
  image.chain.speed = 2.0;
  services.videoLength = 30000;
  // An image has no file length to ask for, so the 30000 is ignored and 4000 * 2 = 8000 is
  // written.
  EXPECT_EQ(Description(image, false), "type=2&duration=8000");
}

}  // namespace
