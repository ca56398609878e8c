/*
 * Stores secret texts enciphered and reads them back. A write turns the text into UTF-8, runs it
 * through RC4, spells the bytes in hexadecimal and stores them under the companion name; a read
 * goes the opposite way. The WriteProtected and ReadProtected functions choose between the
 * companion and the plain value, while the Encrypt and Decrypt functions work on exactly the name
 * they are given. All of the protected functions share one cipher, derived from the pass phrase
 * setting at its first use.
 */
#include "app/ProtectedValues.h"

#include <atomic>

#include "app/RegistryAccess.h"
#include "app/Settings.h"
#include "app/ValueText.h"
#include "base/text/CharsetConversion.h"
#include "base/digests/Sha256.h"
#include "platform/KeyStore.h"
#include "platform/PrivateFolder.h"

namespace {

// Checked on each GetRegistryCipher call, ahead of the cached cipher, so tests can switch the
// cipher off and on again at any time.
std::atomic<bool> g_unavailableForTesting{false};

// RC4 from the start of the key stream; each value gets a fresh state, so
// every value starts at the same key-stream position.
void Rc4(const uint8_t* key, size_t keyLength, uint8_t* bytes, size_t n) {
  // The permutation starts as 0 to 255 and is then shuffled by the key, which repeats as often as
  // needed to cover the 256 steps.
  uint8_t s[256];
  for (int i = 0; i < 256; ++i) s[i] = static_cast<uint8_t>(i);
  for (int i = 0, j = 0; i < 256; ++i) {
    j = (j + s[i] + key[i % keyLength]) & 255;
    uint8_t t = s[i];
    s[i] = s[j];
    s[j] = t;
  }
  for (size_t k = 0, i = 0, j = 0; k < n; ++k) {
    i = (i + 1) & 255;
    j = (j + s[i]) & 255;
    uint8_t t = s[i];
    s[i] = s[j];
    s[j] = t;
    // XOR with the key stream is its own inverse, so the same function enciphers and deciphers.
    bytes[k] ^= s[(s[i] + s[j]) & 255];
  }
}

// Accepts both letter cases, although EncryptBytes writes lower case; -1 marks a character that is
// not a hexadecimal digit.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

void KeepUserTreePrivate() {
  char folder[4096];
  // When the folder's path cannot be obtained nothing is changed, and the callers are not told.
  if (KeyStoreRootFolder(kKeyRootCurrentUser, folder, sizeof folder)) MakeFolderPrivate(folder);
}

bool EncryptBytes(const LRegistryCipher* cipher, const char16_t* keyPath, const char16_t* name, const char* utf8,
                  size_t n) {
  if (!cipher) return false;
  LStringA stored;
  // Two digits for each byte and one place for the terminator.
  if (!stored.Reserve(n * 2 + 1)) return false;
  static const char kDigits[] = "0123456789abcdef";
  // Rc4 works in place, so the text is copied first and the caller's buffer stays as it was.
  LStringA bytes;
  if (!bytes.Reserve(n + 1)) return false;
  for (size_t k = 0; k < n; ++k) bytes.data[k] = utf8[k];
  Rc4(cipher->key, sizeof cipher->key, reinterpret_cast<uint8_t*>(bytes.data), n);
  for (size_t k = 0; k < n; ++k) {
    uint8_t b = static_cast<uint8_t>(bytes.data[k]);
    // The high half goes first: the byte 0xA7 is stored as "a7". DecryptBytes relies on this
    // order.
    stored.data[2 * k] = kDigits[b >> 4];
    stored.data[2 * k + 1] = kDigits[b & 15];
  }
  stored.length = n * 2;
  stored.Terminate();
  LUtf8Buf key(keyPath), name8(name ? name : u"");
  bool ok = KeyStoreWriteText(kKeyRootCurrentUser, key.text, name8.text, stored.c_str()) == kKeyStoreOk;
  // Runs whether or not the write succeeded; the result returned is that of the write alone.
  KeepUserTreePrivate();
  return ok;
}

// The deciphered UTF-8 bytes of the value; false when it is missing or not
// the hexadecimal form.
bool DecryptBytes(const LRegistryCipher* cipher, const char16_t* keyPath, const char16_t* name, LStringA* out) {
  if (!cipher) return false;
  LUtf8Buf key(keyPath), name8(name ? name : u"");
  LStringA stored;
  if (ReadValueBytes(kKeyRootCurrentUser, key.text, name8.text, &stored) != kKeyStoreOk) return false;
  // A whole number of bytes needs an even number of digits. An empty stored text passes and
  // deciphers to an empty text.
  if (stored.length % 2 != 0) return false;
  size_t n = stored.length / 2;
  if (!out->Reserve(n + 1)) return false;
  for (size_t k = 0; k < n; ++k) {
    int high = HexValue(stored.data[2 * k]), low = HexValue(stored.data[2 * k + 1]);
    // Fails before the length is set, so out may already hold some bytes here; callers must ignore
    // it on false.
    if (high < 0 || low < 0) return false;
    out->data[k] = static_cast<char>(high * 16 + low);
  }
  Rc4(cipher->key, sizeof cipher->key, reinterpret_cast<uint8_t*>(out->data), n);
  out->length = n;
  out->Terminate();
  return true;
}

// The text up to its first NUL byte, converted.
void Utf8ToString(const LStringA& bytes, LStringW* out) {
  out->Clear();
  // Conversion stops at the first NUL byte, which can turn up anywhere when the value was written
  // under another pass phrase.
  if (bytes.data && bytes.data[0]) out->SetUtf8(bytes.data);
  // Makes sure that the target owns a real empty string rather than a null pointer.
  if (!out->data) out->Assign(u"");
}

// The target must have 260 places. A text of 300 units is cut to 259, or to 258 when unit 258 is
// the first half of a surrogate pair, whose second half would be lost.
void CopyWhole259(char16_t* target, const LStringW& text) {
  uint64_t n = text.length < 259 ? text.length : 259;
  // Never keep the first half of a surrogate pair alone.
  if (n == 259 && text.length > 259 && text.data[258] >= 0xD800 && text.data[258] <= 0xDBFF) n = 258;
  for (uint64_t i = 0; i < n; ++i) target[i] = text.data[i];
  target[n] = 0;
}

void WriteProtected(const char16_t* keyPath, const char16_t* name, const char16_t* text) {
  char16_t companion[260];
  FormatCompanionName(name, companion);
  LUtf8Buf utf8(text ? text : u"");
  size_t n = 0;
  while (utf8.text[n]) ++n;
  // The plain form is written just when the enciphered write fails, be it for want of a cipher, of
  // memory or of access to the key store.
  if (EncryptBytes(GetRegistryCipher(), keyPath, companion, utf8.text, n)) return;
  WriteRegistryString(kKeyRootCurrentUser, keyPath, name, text ? text : u"");
  KeepUserTreePrivate();
}

}  // namespace

const LRegistryCipher* GetRegistryCipher() {
  if (g_unavailableForTesting.load()) return nullptr;
  // Made once, under the language's guarantee for local statics, so concurrent first calls get the
  // same cipher. A pass phrase changed later has no effect until the next start of the program.
  static const LRegistryCipher* const cipher = [] {
    static LRegistryCipher made;
    char16_t path[260];
    char16_t phrase[260];
    GetSettingsKeyPath(u"Settings", path);
    // Uses the plain reader on purpose: the protected readers call GetRegistryCipher and would
    // enter this initialisation again. A phrase longer than 259 characters counts as missing and
    // gives the default.
    ReadRegistryString(kKeyRootCurrentUser, path, u"ValuePassPhrase", u"plumtavern", phrase);
    LUtf8Buf utf8(phrase);
    LSha256 sha;
    size_t n = 0;
    while (utf8.text[n]) ++n;
    sha.Update(utf8.text, n);
    sha.Finish();
    uint8_t digest[32];
    sha.DigestBytes(digest);
    // The key is the first 16 of the digest's 32 bytes. Changing this derivation makes the values
    // already stored unreadable.
    for (int i = 0; i < 16; ++i) made.key[i] = digest[i];
    return &made;
  }();
  return cipher;
}

void SetRegistryCipherUnavailableForTesting(bool unavailable) { g_unavailableForTesting.store(unavailable); }

bool EncryptRegistryValue(const LRegistryCipher* cipher, const char16_t* keyPath, const char16_t* name,
                          const char16_t* text) {
  LUtf8Buf utf8(text ? text : u"");
  size_t n = 0;
  while (utf8.text[n]) ++n;
  return EncryptBytes(cipher, keyPath, name, utf8.text, n);
}

bool EncryptRegistryValueAlloc(const LRegistryCipher* cipher, const char16_t* keyPath, const char16_t* name,
                               const LStringW& text) {
  return EncryptRegistryValue(cipher, keyPath, name, text.c_str());
}

bool DecryptRegistryValue(const LRegistryCipher* cipher, const char16_t* keyPath, const char16_t* name,
                          char16_t* target) {
  LStringA bytes;
  if (!DecryptBytes(cipher, keyPath, name, &bytes)) return false;
  // The text is built in a local first, so a failed read leaves the caller's array untouched.
  LStringW text;
  Utf8ToString(bytes, &text);
  CopyWhole259(target, text);
  return true;
}

bool DecryptRegistryValueAlloc(const LRegistryCipher* cipher, const char16_t* keyPath, const char16_t* name,
                               LStringW* target) {
  LStringA bytes;
  if (!DecryptBytes(cipher, keyPath, name, &bytes)) return false;
  Utf8ToString(bytes, target);
  return true;
}

void WriteProtectedRegistryString(const char16_t* keyPath, const char16_t* name, const char16_t* text) {
  WriteProtected(keyPath, name, text);
}

void WriteProtectedRegistryStringAlloc(const char16_t* keyPath, const char16_t* name, const LStringW& text) {
  WriteProtected(keyPath, name, text.c_str());
}

bool ReadProtectedRegistryStringFixed(const char16_t* keyPath, const char16_t* name, char16_t* target) {
  char16_t companion[260];
  FormatCompanionName(name, companion);
  // A companion that deciphers wins over the plain value, even when both exist. If neither can be
  // read, the target becomes empty and the result is false.
  if (DecryptRegistryValue(GetRegistryCipher(), keyPath, companion, target)) return true;
  return ReadRegistryString(kKeyRootCurrentUser, keyPath, name, u"", target);
}

bool ReadProtectedRegistryString(const char16_t* keyPath, const char16_t* name, LStringW* target) {
  char16_t companion[260];
  FormatCompanionName(name, companion);
  if (DecryptRegistryValueAlloc(GetRegistryCipher(), keyPath, companion, target)) return true;
  return ReadRegistryStringAlloc(kKeyRootCurrentUser, keyPath, name, u"", target);
}
