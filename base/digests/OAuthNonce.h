// The OAuth 1.0 request record (credentials, nonce, timestamp) and its
// nonce, for the online services that sign requests with HMAC-SHA1.
#pragma once

#include <cstdint>

struct LOAuthRequest {
  char consumerKey[260];
  char consumerSecret[260];
  char token[260];
  char tokenSecret[260];
  char nonce[260];
  char timestamp[260];
};

// Copies the four texts into the first four fields; each must be shorter
// than 260 bytes. False (and nothing copied) when one is not; a null text
// is stored empty.
bool SetOAuthCredentials(LOAuthRequest* request, const char* consumerKey,
                         const char* consumerSecret, const char* token, const char* tokenSecret);

// Writes a fresh nonce: five digits and three lower-case letters, every one
// drawn from the operating system's random source. False (nonce left empty)
// when that source fails.
bool MakeOAuthNonce(LOAuthRequest* request);
