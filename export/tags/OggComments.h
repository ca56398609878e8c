// Vorbis comments of Ogg files: read into a tag set, and rewritten by
// rebuilding the one page that holds the comment header into a new file
// that replaces the old one (page numbers and granules stay).
#pragma once

#include <cstdint>
#include <string>

class LTagSet;

// The comment name of a key ("ALBUMARTIST" -> "ALBUM_ARTIST") and back;
// names without a row stay as they are.
const char16_t* VorbisCommentName(const char16_t* key);
const char16_t* VorbisCommentKey(const char16_t* name);

// The CRC of an Ogg page (polynomial 0x04C11DB7, no reflection), computed
// with the checksum field zero.
uint32_t OggPageChecksum(const uint8_t* page, uint64_t n);
// The lacing values of a packet of n bytes that ends on its page.
std::string OggLacing(uint64_t n);

bool ReadOggComments(LTagSet& set, const char16_t* path);
bool WriteOggComments(const LTagSet& set, const char16_t* path);
