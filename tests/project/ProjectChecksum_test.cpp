/*
 * Checks that text sealed by AppendProjectChecksum passes VerifyProjectChecksum and that damaged
 * or reshaped text does not. Sealed appends the checksum line to a body and Verify checks the
 * whole text; the tests then flip bits, alter the checksum line, change line ends or vary the
 * version.
 */
#include "project/file/ProjectChecksum.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Sealed(const std::string& body, bool truncated = false) {
  LStringA text;
  text.Append(body.c_str());
  AppendProjectChecksum(&text, truncated);
  return std::string(text.c_str(), text.length);
}

bool Verify(const std::string& text, int32_t version = 13) {
  return VerifyProjectChecksum(text.data(), text.size(), version);
}

// One line ends in CRLF, so the byte-flip test covers a carriage return in mid-text too.
const std::string kBody =
    "version=13\nhindex=12\nfolders=0\nexport=1\r\nwizardused=0\nrevision=891606\n";

TEST(ProjectChecksum, WrittenTextVerifiesAndAnyChangedByteFails) {
  const std::string text = Sealed(kBody);
  ASSERT_TRUE(Verify(text));
  const size_t checksumAt = text.find("checksum=");
  for (size_t i = 0; i < checksumAt; ++i) {
    std::string changed = text;
    // Flipping the lowest bit changes any byte, for example '1' (0x31) to '0' (0x30).
    changed[i] = static_cast<char>(changed[i] ^ 0x01);
    EXPECT_FALSE(Verify(changed)) << "byte " << i;
  }
}

TEST(ProjectChecksum, Table) {
  const std::string good = Sealed(kBody);
  const size_t at = good.find("checksum=");
  std::string upper = good;
  // 9 is the length of "checksum=", so only the digest is changed; 32 is the distance from 'A' to
  // 'a'.
  for (size_t i = at + 9; i < upper.size(); ++i)
    if (upper[i] >= 'a' && upper[i] <= 'f') upper[i] = static_cast<char>(upper[i] - 32);
  std::string crlf;
  for (char c : good) {
    // The break after export=1 already has its carriage return and must not get a second.
    if (c == '\n' && (crlf.empty() || crlf.back() != '\r')) crlf += '\r';
    crlf += c;
  }
  struct Case {
    const char* name;
    std::string text;
    int32_t version;
    bool expected;
  } cases[] = {
      {"as written", good, 13, true},
      {"trailing bytes ignored", good + "junk\nmore", 13, true},
      {"no final line feed", good.substr(0, good.size() - 1), 13, true},
      {"upper-case digest", upper, 13, false},
      {"checksum line too short", good.substr(0, good.size() - 2) + "\n", 13, false},
      {"checksum line too long", good.substr(0, good.size() - 1) + "0\n", 13, false},
      {"crlf line ends", crlf, 13, false},
      {"no checksum line", kBody, 13, false},
      {"empty text", "", 13, false},
      {"version 7 without checksum", kBody, 7, true},
      {"version 8 without checksum", kBody, 8, false},
      {"cut text", Sealed(kBody, true), 13, false},
  };
  for (const Case& c : cases) EXPECT_EQ(Verify(c.text, c.version), c.expected) << c.name;
}

TEST(ProjectChecksum, FirstLineMayEndInCrlf) {
  // Only the first line's break is skipped whole; the accumulated text
  // carries a plain line feed for it.
  const std::string good = Sealed(kBody);
  std::string firstCrlf = good;
  firstCrlf.insert(firstCrlf.find('\n'), "\r");
  EXPECT_TRUE(Verify(firstCrlf));
}

}  // namespace
