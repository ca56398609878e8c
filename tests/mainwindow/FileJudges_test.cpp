// FilesAreIdentical against cmp -s, and LoadXmlFile against xmllint and
// Python's ElementTree, on files made here.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <string>

#include "ScratchFolder.h"
#include "Utf.h"
#include "base/files/FileCompare.h"
#include "base/formats/XmlFileLoad.h"
#include "base/formats/JsonDelete.h"

namespace {

// Returns the command's exit code. The raw status from system has to be decoded first, and a
// command that did not exit normally gives -1, which cannot be mistaken for success.
int RunShell(const std::string& command) {
  int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Collects what the command prints. A line longer than the 255 characters that fit the buffer
// arrives in pieces and is joined again. The result is empty if the pipe cannot be opened, and the
// exit code is not looked at.
std::string Capture(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return out;
  char buffer[256];
  while (fgets(buffer, sizeof buffer, pipe)) out += buffer;
  pclose(pipe);
  return out;
}

void WriteBytes(const std::string& path, const std::string& bytes) {
  // The temporary stream closes at the end of this statement, so the bytes are on file before
  // another program reads them.
  std::ofstream(path, std::ios::binary) << bytes;
}

// Says "not cancelled" for the given number of questions and "cancelled" from then on: 0 cancels
// at the first question, 1 at the second. The waits return at once as timed out, so no test is
// held up.
class CancelAfter : public LProgressSink {
 public:
  explicit CancelAfter(int calls) : left_(calls) {}
  bool IsCancelled() override { return left_-- <= 0; }
  LWaitResult WaitMs(uint32_t) override { return LWaitResult::kTimedOut; }
  LWaitResult WaitForHandle(LWaitHandle, uint32_t) override { return LWaitResult::kTimedOut; }
  LWaitResult WaitForHandles(LHandleSet*, uint32_t) override { return LWaitResult::kTimedOut; }

 private:
  int left_;
};

TEST(FileJudges, FilesAreIdenticalAgreesWithCmp) {
  ScratchFolder scratch;
  // The fixed seed gives the same bytes on every run, so a failure can be repeated.
  std::mt19937 random(7);
  auto bytes = [&](size_t n) {
    std::string s(n, '\0');
    for (auto& c : s) c = static_cast<char>(random());
    return s;
  };
  // Three blocks of 65536 bytes and a tail of 17. One variant differs only in the last byte of the
  // tail, the other only at index 65536, the first byte after the first block.
  std::string big = bytes(3 * 65536 + 17);
  std::string lastByte = big;
  lastByte.back() ^= 1;
  std::string blockEdge = big;
  blockEdge[65536] ^= 0x40;
  struct Pair {
    std::string a, b;
  };
  std::vector<Pair> pairs = {{"", ""}, {"a", "a"}, {"a", "b"}, {"abc", "ab"}, {big, big}, {big, lastByte},
                             {big, blockEdge}, {big, big + "x"}};
  for (size_t i = 0; i < pairs.size(); ++i) {
    std::string a = scratch.Native("a" + std::to_string(i));
    std::string b = scratch.Native("b" + std::to_string(i));
    WriteBytes(a, pairs[i].a);
    WriteBytes(b, pairs[i].b);
    // An exit code of 0 from cmp means equal files; any other code counts as different.
    bool same = RunShell("cmp -s '" + a + "' '" + b + "'") == 0;
    EXPECT_EQ(FilesAreIdentical(nullptr, U16(a).c_str(), U16(b).c_str()), same) << i;
  }
  // The file from pair 4, which holds the big content. Compared with itself it is equal, but with
  // a cancelled sink the answer is false even so.
  std::string a = scratch.Native("a4");
  EXPECT_TRUE(FilesAreIdentical(nullptr, U16(a).c_str(), U16(a).c_str()));
  EXPECT_FALSE(FilesAreIdentical(nullptr, U16(a).c_str(), scratch.Path("missing").c_str()));
  CancelAfter cancel(0);
  EXPECT_FALSE(FilesAreIdentical(&cancel, U16(a).c_str(), U16(a).c_str()));
}

// Elements of the tree (text, comments and declarations left out).
int CountElements(const LXmlElement* node) {
  // The node passed in is not counted. LoadXmlFile fills a holder whose child is the document's
  // own root, so for the first document the count is a, b and c, or 3, the same as ElementTree
  // gives.
  int n = 0;
  for (const LXmlElement* child = node->firstChild; child; child = child->next) {
    if (child->name && child->name[0] && child->name[0] != u'!' && child->name[0] != u'?') ++n;
    n += CountElements(child);
  }
  return n;
}

TEST(FileJudges, LoadXmlFileAgreesWithXmllintAndElementTree) {
  ScratchFolder scratch;
  // The first four documents are well formed. The last three have a wrong closing tag, a tag cut
  // off by the end of the file and an element left open.
  const std::vector<std::string> corpus = {
      "<?xml version=\"1.0\"?>\n<a><b x=\"1\"/><c>text</c></a>\n",
      "<root>\n  <!-- note -->\n  <item id='1'><name>One</name></item>\n  <item id='2'/>\n</root>\n",
      "<menu><![CDATA[<not a tag>]]><entry/><entry><sub/></entry></menu>",
      "<a>&amp;&lt;&#65;</a>",
      "<a>\n<b>\n</c>\n</a>\n",
      "<a>\n<b attr=\"1\"\n",
      "<a>\n\n<b></a>\n",
  };
  for (size_t i = 0; i < corpus.size(); ++i) {
    std::string path = scratch.Native("doc" + std::to_string(i) + ".xml");
    WriteBytes(path, corpus[i]);
    bool wellFormed = RunShell("xmllint --noout '" + path + "' 2>/dev/null") == 0;
    LXmlElement root;
    char16_t message[260];
    LXmlLoadResult result = LoadXmlFile(&root, nullptr, U16(path).c_str(), message);
    // Even a malformed document counts as loaded; the message is what tells it apart from a good
    // one.
    EXPECT_EQ(result, kXmlLoaded) << i;
    EXPECT_EQ(message[0] == 0, wellFormed) << i << ": " << U8(message);
    if (wellFormed) {
      std::string count = Capture("python3 -c \"import xml.etree.ElementTree as E; print(len(list(E.parse('" + path +
                                  "').getroot().iter())))\"");
      EXPECT_EQ(CountElements(&root), std::stoi(count)) << i;
    } else {
      // Finding the text at position 0 means that the message starts with "Ln ".
      EXPECT_EQ(U8(message).rfind("Ln ", 0), 0u) << U8(message);
    }
  }
}

TEST(FileJudges, LoadXmlFileReportsMissingFilesAndCancels) {
  ScratchFolder scratch;
  LXmlElement root;
  char16_t message[260];
  std::u16string missing = scratch.Path("x.xml");
  EXPECT_EQ(LoadXmlFile(&root, nullptr, missing.c_str(), message), kXmlLoadFailed);
  EXPECT_EQ(U8(message), "File does not exist: " + scratch.Native("x.xml"));

  WriteBytes(scratch.Native("ok.xml"), "<a><b/></a>");
  // Cancelling at the first question and at the second must both stop the load. The buffer still
  // holds the text about the missing file before the first pass, so an empty message shows that
  // the load cleared it.
  for (int calls : {0, 1}) {
    CancelAfter cancel(calls);
    EXPECT_EQ(LoadXmlFile(&root, &cancel, scratch.Path("ok.xml").c_str(), message), kXmlCancelled);
    EXPECT_EQ(message[0], 0);
  }
}

// There is nothing to compare: the test passes if both calls return. The null call names its
// character type because none can be deduced from nullptr.
TEST(FileJudges, HeapJsonRootsAreDeleted) {
  auto* value = new LJsonValueOf<char16_t>();
  DeleteJsonValue(value);
  DeleteJsonValue<char16_t>(nullptr);
}

}  // namespace
