// Transitions: the factory's type table, the record and the editors.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ProjectDoubles.h"
#include "Utf.h"
#include "project/sequence/Transition.h"

namespace {

using TransitionTest = ProjectTest;

// An id the factory refuses gives an empty pointer, so callers can compare the result with
// nullptr.
std::unique_ptr<LTransition> Make(int32_t type) { return std::unique_ptr<LTransition>(CreateTransition(type)); }

// A transition of the type with every field set.
std::unique_ptr<LTransition> Filled(int32_t type, LHandle clipA, LHandle clipB, int64_t durationA, int64_t durationB,
                                    uint16_t cacheId, const char16_t* data) {
  // The type has to be one the factory accepts, because the result is used without a null check.
  auto t = Make(type);
  t->clipA = clipA;
  t->clipB = clipB;
  t->durationA = durationA;
  t->durationB = durationB;
  t->duration = durationA + durationB;
  t->cacheId = cacheId;
  t->SetData(data);
  return t;
}

std::string Record(const LTransition& t) {
  LStringA text;
  t.WriteParams(&text);
  return text.c_str();
}

TEST_F(TransitionTest, FactoryRefusesIdsOutsideTheTable) {
  // The table has gaps as well as ends: 36 is refused although 35 and 38 exist. Of the large ids,
  // 1879048195 is refused while the two just below it are accepted in the next test.
  for (int32_t id : {0, 36, 57, -1, kAudioTransitionBase, kAudioTransitionBase + 3, 1879048195})
    EXPECT_EQ(Make(id), nullptr) << id;
}

TEST_F(TransitionTest, FactoryMapsIdsToTypesDataAndEditors) {
  struct Case {
    int32_t id;
    int32_t type;
    const char16_t* data;
    bool ownEditor;
    bool editOnAdd;
  };
  const Case cases[] = {
      {1, 48, u"", false, true},
      {2, 2, u"", false, false},
      {31, 31, u"", false, false},
      {32, 32, u"00", true, true},
      {34, 34, u"-1.0 1.0 -1.0 1.0 0 0 0 0", true, true},
      {35, 35, u"0 50 100 50 0 3", true, true},
      {38, 38, u"", false, false},
      {39, 39, u"", false, false},
      {41, 41, u"50 100 50 0 0 3 3", true, true},
      {46, 46, u"12", true, true},
      {48, 48, u"", false, true},
      {51, 51, u"115 181 252 255 0 0", true, true},
      {52, 52, u"", false, true},
      {53, 53, u"", false, true},
      {54, 54, u"7 0.5 0.5 1 0 ?PRESETMASK0", true, true},
      {55, 55, u"139 0 0 255", true, true},
      {56, 56, u"00", true, true},
      {1879048193, 1879048193, u"", false, false},
      {1879048194, 1879048194, u"", false, false},
  };
  for (const Case& c : cases) {
    auto t = Make(c.id);
    ASSERT_NE(t, nullptr) << c.id;
    EXPECT_EQ(t->GetType(), c.type) << c.id;
    EXPECT_EQ(std::u16string(t->GetData()), c.data) << c.id;
    EXPECT_EQ(t->EditOnAdd(), c.editOnAdd) << c.id;
    // The dialog doubles keep their state between calls, so both are reset for each case; -1 means
    // the duration dialog was not shown.
    TestTransitionDialogs::PropertiesShown() = 0;
    TestTransitionDialogs::ShownAt() = -1;
    t->Edit(nullptr, 5000);
    // Exactly one dialog opens per type: its own properties dialog or, for types without one, the
    // shared duration dialog.
    EXPECT_EQ(TestTransitionDialogs::PropertiesShown(), c.ownEditor ? 1 : 0) << c.id;
    EXPECT_EQ(TestTransitionDialogs::ShownAt() >= 0, !c.ownEditor) << c.id;
  }
}

TEST_F(TransitionTest, TypeOneIsWrittenBackAsFade) {
  auto t = Make(1);
  // The factory has already replaced 1 with 48, and the copy takes the stored type, so the
  // original id does not come back.
  auto copy = std::unique_ptr<LTransition>(CopyTransition(*t));
  EXPECT_EQ(copy->GetType(), kTransitionFade);
}

TEST_F(TransitionTest, DurationEditorStartsAtTheSmallerDurationAndStoresWhatIsConfirmed) {
  auto t = Make(2);
  t->duration = 3000;
  EXPECT_FALSE(t->Edit(nullptr, 2000));  // cancelled: nothing changes
  // The dialog opens with the smaller of the transition's duration and the limit passed in: 3000
  // against 2000 gives 2000, and 3000 against 4000 below gives 3000.
  EXPECT_EQ(TestTransitionDialogs::ShownAt(), 2000);
  EXPECT_EQ(t->duration, 3000);
  // Until an answer is set the double behaves as cancelled; from here on it confirms 1500.
  TestTransitionDialogs::DurationAnswer() = 1500;
  EXPECT_TRUE(t->Edit(nullptr, 4000));
  EXPECT_EQ(TestTransitionDialogs::ShownAt(), 3000);
  EXPECT_EQ(t->duration, 1500);
  SetTransitionDurationDialog(nullptr);  // no dialog registered: nothing confirmed
  EXPECT_FALSE(t->Edit(nullptr, 4000));
}

TEST_F(TransitionTest, RecordRoundTripsWithEncodedData) {
  // The values probe the number ranges: 5000000000 does not fit in 32 bits, and 65000 fits in 16
  // bits only when unsigned.
  auto t = Filled(35, 5000000000, 7, 400, 600, 65000, u"1 2&x=3 \u00E9");
  // Ampersand and equals sign are encoded so that the data cannot be taken for further fields, and
  // the accented letter becomes its two UTF-8 bytes, C3 A9.
  EXPECT_EQ(Record(*t),
            "data=1%202%26x%3D3%20%C3%A9&hclipa=5000000000&hclipb=7&kqdurationa=400&kqdurationb=600"
            "&kqduration=1000&vch=65000");
  auto read = Make(35);
  read->ReadParams(Record(*t).c_str());
  EXPECT_EQ(Record(*read), Record(*t));
  EXPECT_NE(read->GetHandle(), t->GetHandle());  // handles are not part of the record
}

TEST_F(TransitionTest, RecordReadCases) {
  struct Case {
    const char* record;
    int64_t clipA, durationA, durationB, duration;
    uint16_t cacheId;
    const char16_t* data;
  };
  // Each read starts from clip A 9, durations 10/20/30, cache id 5, data "old".
  const Case cases[] = {
      {"kqdurationa=500&kqdurationb=500", 9, 500, 500, 1000, 0, u""},
      {"kqdurationa=500&kqdurationb=500&kqduration=700&vch=12", 9, 500, 500, 700, 12, u""},
      {"hclipa=-4&kqdurationa=&kqduration=-1", 9, 10, 20, 30, 0, u""},
      {"hclipa=abc&data=0%2050%20100", 0, 10, 20, 30, 0, u"0 50 100"},
      {"data=0 50 100", 9, 10, 20, 30, 0, u"0 50 100"},  // older records wrote it as it was
  };
  for (const Case& c : cases) {
    // The starting values differ from every default, so a kept field can be told from a reset one.
    auto t = Filled(2, 9, 0, 10, 20, 5, u"old");
    // Without a valid total, the duration is the sum of its parts, 500 + 500 = 1000, while a given
    // 700 wins over that sum. Negative or empty numbers are ignored, but "abc" parses as 0 and is
    // stored. A missing cache id or data is not kept: they become 0 and empty.
    t->ReadParams(c.record);
    EXPECT_EQ(t->clipA, c.clipA) << c.record;
    EXPECT_EQ(t->durationA, c.durationA) << c.record;
    EXPECT_EQ(t->durationB, c.durationB) << c.record;
    EXPECT_EQ(t->duration, c.duration) << c.record;
    EXPECT_EQ(t->cacheId, c.cacheId) << c.record;
    EXPECT_EQ(std::u16string(t->GetData()), c.data) << c.record;
  }
}

TEST_F(TransitionTest, LongDataIsCutAt259Characters) {
  auto t = Make(2);
  // Data that is too long is shortened, not refused: the first 259 of the 400 digits remain.
  t->ReadParams(("data=" + std::string(400, '7')).c_str());
  EXPECT_EQ(std::u16string(t->GetData()), std::u16string(259, u'7'));
  // Null is accepted and clears the data.
  t->SetData(nullptr);
  EXPECT_EQ(std::u16string(t->GetData()), u"");
}

TEST_F(TransitionTest, CopyKeepsHandleAndEverythingElse) {
  // Each numeric field gets a different value, so two fields swapped in copying would change the
  // record.
  auto t = Filled(43, 3, 4, 1, 2, 9, u"0 7");
  auto copy = std::unique_ptr<LTransition>(CopyTransition(*t));
  // Unlike reading a record, copying takes the handle along.
  EXPECT_EQ(copy->GetHandle(), t->GetHandle());
  EXPECT_EQ(copy->GetType(), 43);
  EXPECT_EQ(Record(*copy), Record(*t));
}

}  // namespace
