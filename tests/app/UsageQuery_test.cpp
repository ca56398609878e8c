// The query texts of the maker's addresses: random picks from a section,
// the usage and product queries, and the small parameters.
#include "app/UsageQuery.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "UsageClockFixture.h"
#include "base/digests/Random.h"

namespace {

// Runs one append function on a roomy buffer and returns the text. The buffer starts unfilled, so
// Terminate must come before it is read. A plain function pointer is taken, so lambdas passed here
// cannot capture.
std::u16string Query(void (*append)(LFixedStringW*)) {
  char16_t buffer[8193];
  LFixedStringW target(buffer, 8193);
  append(&target);
  target.Terminate();
  return buffer;
}

class UsageQueryTest : public ::testing::Test {
 protected:
  UsageClockFixture clock;
};

TEST_F(UsageQueryTest, PicksOnlyAllowedValues) {
  char16_t name[260];
  int32_t value = 0;
  EXPECT_FALSE(PickRandomUsageValue(name, &value, u"UsageStats", nullptr));  // no section

  // These two names are the excluded ones: with nothing else in the section the query stays empty.
  WriteSettingString(u"UsageStats", u"LastFailed", u"malloc");
  WriteSettingString(u"UsageStats", u"LastFailedReason", u"");
  EXPECT_EQ(Query(AppendUsageQuery), u"");

  WriteSettingString(u"UsageStats", u"cmd801", u"12");
  // A fixed seed makes the picks below the same on each run. With one allowed name among three,
  // even draws miss it five times running with a chance of (2/3)^5, about 13 percent, so an empty
  // query has to be accepted.
  SeedRandomForThreadWith(7);
  for (int i = 0; i < 20; ++i) {
    std::u16string query = Query(AppendUsageQuery);
    // Five draws may all hit the excluded names; otherwise only cmd801.
    EXPECT_TRUE(query.empty() || query == u"&usagestats=cmd801%2812%29") << std::string(query.begin(), query.end());
  }
}

TEST_F(UsageQueryTest, UsageChoicePiece) {
  // A single entry leaves a random pick no choice, so the exact text can be compared without a
  // seed. %28 and %29 are the escaped parentheses.
  WriteSettingInt(u"UsageStatsChoice", u"memory", 16384);
  EXPECT_EQ(Query(AppendUsageQuery), u"&usechoice=memory%2816384%29");
}

TEST_F(UsageQueryTest, ProductQueryWithoutTheOptionalPieces) {
  // Storing the id first makes the iid piece predictable.
  WriteSettingString(u"Software", u"IID", u"{ID}");
  std::u16string query = Query(AppendProductQuery);
  // rfind with position 0 tests for a prefix. It stops at "domain=" and leaves the value that
  // follows unchecked.
  EXPECT_EQ(query.rfind(u"?software=Roduvido&appname=Roduvido&version=18.65&appbits=64&base=roduvido&domain=", 0), 0u);
  EXPECT_NE(query.find(u"&instby=dl&iid={ID}&help=0&ostype=0&osver="), std::u16string::npos);
  for (const char16_t* absent : {u"&wine=", u"&vm=", u"&ref=", u"&antivirus=", u"&svar="}) {
    EXPECT_EQ(query.find(absent), std::u16string::npos);
  }
  WriteSettingString(u"Software", u"Ref", u"partner");
  WriteSettingString(u"Software", u"SVar", u"Iscd");
  query = Query(AppendProductQuery);
  EXPECT_NE(query.find(u"&ref=partner&instby=dl"), std::u16string::npos);
  EXPECT_NE(query.find(u"&svar=Iscd"), std::u16string::npos);
}

TEST_F(UsageQueryTest, InstallationIdIsMadeOnceAndKept) {
  std::u16string first = Query(AppendProductQuery);
  std::u16string second = Query(AppendProductQuery);
  // The opening brace proves that an id was made; without this check two queries with equally
  // empty ids would also pass.
  size_t at = first.find(u"&iid={");
  ASSERT_NE(at, std::u16string::npos);
  EXPECT_EQ(first, second);
}

TEST_F(UsageQueryTest, SmallParameters) {
  EXPECT_EQ(Query(AppendInstallerSplitTestParam), u"");
  EXPECT_EQ(Query(AppendRefDataParam), u"");
  WriteSettingString(u"Software", u"InstallerSVar", u"abc");
  WriteSettingString(u"Software", u"RefData", u"r1");
  // The stored count is 4 and the query says 5, so the parameter carries one more than the store
  // holds.
  WriteSettingInt(u"Settings", u"Runs", 4);
  EXPECT_EQ(Query(AppendInstallerSplitTestParam), u"&instsvar=abc");
  EXPECT_EQ(Query(AppendRefDataParam), u"&refdata=r1");
  EXPECT_EQ(Query([](LFixedStringW* t) { AppendDaysRunsParam(t, 12); }), u"&days=12&runs=5");
  std::u16string network = Query(AppendNetworkClassParams);
  EXPECT_EQ(network.rfind(u"&osclass=0&ipprivclass=", 0), 0u);
}

TEST(UsageQueryClasses, OsClassAndAddressClass) {
  struct OsCase {
    uint32_t type;
    int32_t osClass;
  };
  // Nested braces give the loop no type to deduce, so the list type is spelled out. Classes 0 to 4
  // are each tried with two product types.
  for (const OsCase& c : std::initializer_list<OsCase>{
           {0, 0}, {47, 0}, {2, 1}, {100, 1}, {6, 3}, {16, 3}, {1, 4}, {133, 4}, {7, 2}, {48, 2}}) {
    EXPECT_EQ(OsClassOfProductType(c.type), c.osClass) << c.type;
  }
  // Lays the octets out in memory in network order, so the first octet is the first byte on any
  // machine: (10, 0) stands for 10.0.0.1.
  auto address = [](uint8_t a, uint8_t b) {
    uint32_t v = 0;
    uint8_t bytes[4] = {a, b, 0, 1};
    memcpy(&v, bytes, 4);
    return v;
  };
  EXPECT_EQ(std::u16string(AddressClassOf(address(10, 0))), u"A");
  EXPECT_EQ(std::u16string(AddressClassOf(address(172, 16))), u"B");
  EXPECT_EQ(std::u16string(AddressClassOf(address(192, 168))), u"C");
  for (uint8_t first : {0, 127, 224, 255}) EXPECT_EQ(std::u16string(AddressClassOf(address(first, 1))), u"");
}

TEST_F(UsageQueryTest, AppendsStopAtTheTargetsCapacity) {
  char16_t buffer[21];
  // The capacity of 21 includes the terminator, which leaves 20 characters: the text is cut inside
  // "&appname" after "&a".
  LFixedStringW target(buffer, 21);
  AppendProductQuery(&target);
  target.Terminate();
  EXPECT_EQ(std::u16string(buffer), u"?software=Roduvido&a");
}

}  // namespace
