#include "base/digests/OAuthNonce.h"

#include <cstring>

#include "platform/SecureRandom.h"

namespace {

bool Fits(const char* text) { return !text || std::strlen(text) < 260; }

void CopyField(char* field, const char* text) {
  size_t n = text ? std::strlen(text) : 0;
  if (n) std::memcpy(field, text, n);
  field[n] = 0;
}

// Uniform draws from a pool of random bytes; rejection keeps them unbiased.
class LRandomDraws {
 public:
  bool Below(unsigned range, unsigned* out) {
    const unsigned limit = 256 - 256 % range;
    for (;;) {
      if (used_ == sizeof pool_) {
        if (!SecureRandomBytes(pool_, sizeof pool_)) return false;
        used_ = 0;
      }
      unsigned byte = pool_[used_++];
      if (byte < limit) {
        *out = byte % range;
        return true;
      }
    }
  }
  ~LRandomDraws() { std::memset(pool_, 0, sizeof pool_); }

 private:
  unsigned char pool_[32];
  size_t used_ = sizeof pool_;
};

}  // namespace

bool SetOAuthCredentials(LOAuthRequest* request, const char* consumerKey,
                         const char* consumerSecret, const char* token, const char* tokenSecret) {
  if (!Fits(consumerKey) || !Fits(consumerSecret) || !Fits(token) || !Fits(tokenSecret))
    return false;
  CopyField(request->consumerKey, consumerKey);
  CopyField(request->consumerSecret, consumerSecret);
  CopyField(request->token, token);
  CopyField(request->tokenSecret, tokenSecret);
  return true;
}

bool MakeOAuthNonce(LOAuthRequest* request) {
  // The form stays that of the services' existing nonces; only the source
  // changes: no counter, clock or seeded generator an outsider could follow.
  LRandomDraws draws;
  char nonce[9];
  for (int i = 0; i < 8; ++i) {
    bool letter = i >= 5;
    unsigned v;
    if (!draws.Below(letter ? 26 : 10, &v)) {
      request->nonce[0] = 0;
      return false;
    }
    nonce[i] = static_cast<char>((letter ? 'a' : '0') + v);
  }
  nonce[8] = 0;
  std::memcpy(request->nonce, nonce, sizeof nonce);
  return true;
}
