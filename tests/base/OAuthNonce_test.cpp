/*
 * Checks the shape and randomness of generated nonces, and the copying of credentials into a
 * request whose fields have a fixed size.
 */
#include "base/digests/OAuthNonce.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <set>
#include <string>

namespace {

TEST(MakeOAuthNonce, FiveDigitsThenThreeLettersAndNeverRepeats) {
  LOAuthRequest request{};
  std::set<std::string> seen;
  for (int i = 0; i < 2000; ++i) {
    ASSERT_TRUE(MakeOAuthNonce(&request));
    std::string nonce = request.nonce;
    ASSERT_EQ(nonce.size(), 8u);
    for (int j = 0; j < 5; ++j) ASSERT_TRUE(std::isdigit(static_cast<unsigned char>(nonce[j]))) << nonce;
    for (int j = 5; j < 8; ++j) ASSERT_TRUE(nonce[j] >= 'a' && nonce[j] <= 'z') << nonce;
    seen.insert(nonce);
  }
  // 2000 draws from 1.7e9 forms: a repeat means the source is not random
  // (a counter-and-clock nonce would repeat its letters and time digits).
  EXPECT_GE(seen.size(), 1999u);
  // The tail is the last six characters, so "12345abc" gives "345abc". Dropping the first two
  // digits shows that the rest varies too, and a few chance repeats are allowed for.
  std::set<std::string> tails;
  for (const std::string& n : seen) tails.insert(n.substr(2, 6));
  EXPECT_GT(tails.size(), 1900u);
}

TEST(SetOAuthCredentials, CopiesFourFieldsAndRefusesOverlongOnes) {
  LOAuthRequest request{};
  // A null token secret is accepted and stored as the empty string.
  ASSERT_TRUE(SetOAuthCredentials(&request, "ck", "cs", "t", nullptr));
  EXPECT_STREQ(request.consumerKey, "ck");
  EXPECT_STREQ(request.consumerSecret, "cs");
  EXPECT_STREQ(request.token, "t");
  EXPECT_STREQ(request.tokenSecret, "");

  // 259 characters is the longest value accepted; one more makes the whole call fail.
  std::string longest(259, 'x'), tooLong(260, 'x');
  EXPECT_TRUE(SetOAuthCredentials(&request, longest.c_str(), "", "", ""));
  EXPECT_EQ(std::strlen(request.consumerKey), 259u);
  // The overlong value is the third one. The secret is still "" from the call before, so "b" was
  // not copied ahead of the length check.
  EXPECT_FALSE(SetOAuthCredentials(&request, "a", "b", tooLong.c_str(), "d"));
  EXPECT_STREQ(request.consumerSecret, "");  // nothing copied
}

}  // namespace
