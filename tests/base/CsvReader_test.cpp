// The comma-separated field reader, by cases and against Python's csv module.
#include "base/text/CsvReader.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "ProgramOutput.h"
#include "ScratchFolder.h"

namespace {

// Collects fields until NextField returns false, then checks the state it leaves: atEnd set and
// field emptied. The text is copied out of reader.field before the next call, which reuses that
// member.
std::vector<std::u16string> Fields(const char16_t* line) {
  std::vector<std::u16string> fields;
  LCsvReader reader(line);
  while (reader.NextField()) fields.push_back(reader.field.c_str());
  EXPECT_TRUE(reader.atEnd);
  EXPECT_EQ(std::u16string(reader.field.c_str()), u"");
  return fields;
}

// A doubled quote inside quotes stands for one; whatever follows the closing quote up to the comma
// is dropped. A trailing comma opens one more, empty field, so "a,,b," has four, while an empty or
// null line has none.
TEST(CsvReader, QuotesTrimmingAndEmptyFields) {
  using V = std::vector<std::u16string>;
  EXPECT_EQ(Fields(u"\"say \"\"hi\"\"\",next"), (V{u"say \"hi\"", u"next"}));
  EXPECT_EQ(Fields(u"x  , y"), (V{u"x", u"y"}));
  EXPECT_EQ(Fields(u"\"a,b\" junk ,c"), (V{u"a,b", u"c"}));
  EXPECT_EQ(Fields(u"a,,b,"), (V{u"a", u"", u"b", u""}));
  EXPECT_EQ(Fields(u"\"open"), (V{u"open"}));
  EXPECT_EQ(Fields(u"x\t\u0001"), (V{u"x"}));
  EXPECT_EQ(Fields(u""), V{});
  EXPECT_EQ(Fields(nullptr), V{});
}

TEST(CsvReader, ReadsAfterTheEndStayAtTheEnd) {
  LCsvReader reader(u"a,");
  ASSERT_TRUE(reader.NextField());
  ASSERT_TRUE(reader.NextField());  // the empty last field
  EXPECT_FALSE(reader.NextField());
  EXPECT_FALSE(reader.NextField());
  EXPECT_TRUE(reader.atEnd);
}

// Python's reader (with blanks before a field skipped) is the judge; the
// only difference left is that plain fields lose their trailing blanks here.
const char kJudge[] = R"(
import csv, sys
for line in open(sys.argv[1], encoding="ascii").read().split("\n")[:-1]:
    rows = list(csv.reader([line], skipinitialspace=True))
    fields = [f.rstrip(" ") for f in (rows[0] if rows else [])]
    sys.stdout.write("\x1f".join(fields) + "\x1e\n")
)";

// The generated lines stay within what both readers agree on: no text follows a closing quote,
// quoted content never ends in a blank, and a plain field starts with neither quote nor blank. The
// seed is fixed, so a failure repeats.
TEST(CsvReader, AgreesWithPythonsCsvReader) {
  std::mt19937 random(76);
  auto pick = [&](const char* set) {
    std::string s(set);
    return s[random() % s.size()];
  };
  std::vector<std::string> lines;
  for (int n = 0; n < 2000; ++n) {
    std::string line;
    int fields = static_cast<int>(random() % 6);
    for (int f = 0; f < fields; ++f) {
      if (f) line += ',';
      line.append(random() % 3, ' ');
      int length = static_cast<int>(random() % 8);
      if (random() % 2) {
        std::string content;
        for (int i = 0; i < length; ++i) content += pick("ab1 ,\"\"xyz");
        while (!content.empty() && content.back() == ' ') content.pop_back();
        line += '"';
        for (char c : content) line += c == '"' ? std::string("\"\"") : std::string(1, c);
        line += '"';
      } else if (length) {
        line += pick("abxyz19");
        for (int i = 1; i < length; ++i) line += pick("ab1 \"xyz");
        line.append(random() % 3, ' ');
      }
    }
    lines.push_back(line);
  }
  ScratchFolder folder;
  std::string all;
  for (const std::string& line : lines) all += line + "\n";
  WriteBytes(folder.Native("lines.txt"), all);
  WriteBytes(folder.Native("judge.py"), kJudge);
  ASSERT_TRUE(Exists("/usr/bin/python3"));
  std::string judged = ProgramOutput({"/usr/bin/python3", folder.Native("judge.py"), folder.Native("lines.txt")});
  size_t at = 0;
  for (const std::string& line : lines) {
    size_t end = judged.find("\x1e\n", at);
    ASSERT_NE(end, std::string::npos) << judged.substr(0, 400);
    std::string expected = judged.substr(at, end - at);
    // Skips the two-character end mark, so the next search starts at the following line's fields.
    at = end + 2;
    std::u16string wide(line.begin(), line.end());
    std::string ours;
    // A flag rather than a test for empty text: an empty first field must still be followed by a
    // separator.
    bool first = true;
    for (const std::u16string& field : Fields(wide.c_str())) {
      if (!first) ours += '\x1f';
      first = false;
      ours += std::string(field.begin(), field.end());
    }
    EXPECT_EQ(ours, expected) << "line: [" << line << "]";
  }
}

}  // namespace
