/*
 * Reads stored values of any length into growable strings. ReadValueBytes tries a small stack
 * buffer first and moves to the heap for longer values; ReadValueText builds on it, converting
 * UTF-8 to wide text and turning numbers into characters. Both clear the output first, so an old
 * text does not survive a failure.
 */
#include "app/ValueText.h"

#include "base/text/CharsetConversion.h"

LKeyStoreResult ReadValueBytes(LKeyRoot root, const char* keyPath, const char* name, LStringA* out) {
  out->Clear();
  char small[512];
  size_t length = 0;
  LKeyStoreResult rc = KeyStoreReadText(root, keyPath, name, small, sizeof small, &length);
  if (rc != kKeyStoreOk) return rc;
  // A length of 511 still fits with its terminating zero; from 512 on the text was cut and must be
  // read again.
  if (length < sizeof small) {
    out->Assign(small);
    // An empty value is a success even without storage, but a longer one without data means the
    // copy could not be made.
    return out->data || length == 0 ? kKeyStoreOk : kKeyStoreFailed;
  }
  // Longer: read again into a buffer of the reported size; another writer may
  // have grown the value in between, so try a few times.
  for (int attempt = 0; attempt < 4; ++attempt) {
    if (!out->Reserve(length + 1)) return kKeyStoreFailed;
    size_t now = 0;
    rc = KeyStoreReadText(root, keyPath, name, out->data, out->capacity, &now);
    if (rc != kKeyStoreOk) {
      out->Clear();
      return rc;
    }
    // The read counts only if the text and its zero fit. A value of 600 bytes that grew to 700
    // fails this test, and the next round reserves 701.
    if (now < out->capacity) {
      out->length = now;
      return kKeyStoreOk;
    }
    length = now;
  }
  out->Clear();
  return kKeyStoreFailed;
}

LKeyStoreResult ReadValueText(LKeyRoot root, const char16_t* keyPath, const char16_t* name, LStringW* out) {
  out->Clear();
  LUtf8Buf key(keyPath), name8(name ? name : u"");
  LStringA bytes;
  LKeyStoreResult rc = ReadValueBytes(root, key.text, name8.text, &bytes);
  // A number is returned as its four bytes seen as two UTF-16 units, low half first: 0x00420041
  // reads as "AB". A zero low half gives an empty text.
  if (rc == kKeyStoreWrongType) {
    uint32_t number = 0;
    rc = KeyStoreReadNumber(root, key.text, name8.text, &number);
    if (rc != kKeyStoreOk) return rc;
    char16_t units[3] = {static_cast<char16_t>(number & 0xFFFF), static_cast<char16_t>(number >> 16), 0};
    out->Assign(units);
    return kKeyStoreOk;
  }
  if (rc != kKeyStoreOk) return rc;
  if (bytes.length) {
    out->SetUtf8(bytes.data);
    if (!out->data) return kKeyStoreFailed;
  }
  return kKeyStoreOk;
}
