// Adapters that let one writer fill both kinds of target: a fixed target
// (cut silently at its capacity) or a growing string (builder appends, which
// drop what cannot be allocated). Used by the escapers and the formatter.
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "base/text/Strings.h"

// Most pieces of formatted text are a few characters long: a plain loop
// beats a call to memcpy for those.
template <typename Ch>
inline void CopyShort(Ch* to, const Ch* from, uint64_t n) {
  if (n <= 16) {
    for (uint64_t i = 0; i < n; ++i) to[i] = from[i];
  } else {
    std::memcpy(to, from, n * sizeof(Ch));
  }
}

template <typename Ch>
class LFixedSink {
 public:
  using Char = Ch;
  explicit LFixedSink(LFixedString<Ch>* target) : target_(target) {}

  void Put(Ch c) { target_->AppendChar(c); }
  void PutN(const Ch* text, uint64_t n) {
    uint64_t room = target_->capacity - target_->length;
    if (n > room) n = room;
    CopyShort(target_->data + target_->length, text, n);
    target_->length += n;
  }
  void PutRepeat(Ch c, int64_t n) {
    while (n-- > 0 && target_->length < target_->capacity) target_->data[target_->length++] = c;
  }
  uint64_t Length() const { return target_->length; }
  // Whether text may lie inside the target's own buffer.
  bool Overlaps(const void* text) const { return false; }
  LFixedString<Ch>* target() const { return target_; }

 private:
  LFixedString<Ch>* target_;
};

template <typename Ch>
class LGrowSink {
 public:
  using Char = Ch;
  using String = std::conditional_t<sizeof(Ch) == 1, LStringA, LStringW>;
  explicit LGrowSink(String* target) : target_(target) {}

  void Put(Ch c) { target_->AppendChar(c); }
  void PutN(const Ch* text, uint64_t n) {
    if (target_->length + n + 1 < target_->capacity && n < target_->capacity) {
      CopyShort(target_->data + target_->length, text, n);
      target_->length += n;
    } else {
      target_->AppendN(text, n);  // grows, or drops what cannot be had
    }
  }
  void PutRepeat(Ch c, int64_t n) { target_->AppendRepeat(c, n); }
  uint64_t Length() const { return target_->length; }
  // A growing target may move its buffer while text from it is being read.
  bool Overlaps(const void* text) const {
    const Ch* p = static_cast<const Ch*>(text);
    return target_->data && p >= target_->data && p < target_->data + target_->capacity;
  }
  String* target() const { return target_; }

 private:
  String* target_;
};

// Writes ASCII text in the sink's width.
template <typename Sink>
void PutAscii(Sink& sink, const char* text, uint64_t n) {
  using Ch = typename Sink::Char;
  if constexpr (sizeof(Ch) == 1) {
    sink.PutN(text, n);
  } else {
    Ch widened[64];
    while (n > 0) {
      uint64_t k = n < 64 ? n : 64;
      for (uint64_t i = 0; i < k; ++i) widened[i] = static_cast<unsigned char>(text[i]);
      sink.PutN(widened, k);
      text += k;
      n -= k;
    }
  }
}
