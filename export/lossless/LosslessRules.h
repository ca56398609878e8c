// The fixed rules of lossless export: which codec private data can be
// copied, which output formats take a copied stream, the texts the user
// sees, and the rewriting of H.264 packets and parameter sets between
// start-code and length-prefixed form. Pure computations.
#pragma once

#include <cstdint>

#include "export/jobs/StreamPacket.h"

struct LExportSettings;

// The system's own video codec kinds a lossless copy knows.
enum : int32_t {
  kLosslessCodecH264 = 1,
  kLosslessCodecMpeg4Mf = 10,  // the platform reader's MP4V subtype
  kLosslessCodecMpeg4 = 11,
};

inline constexpr const char16_t* kLosslessSourceMessage =
    u"The video source does not meet the requirements for lossless editing.";
inline constexpr const char16_t* kLosslessHelpSentence =
    u" Please copy https://roduvido.org/help/lossless-export into your browser to read about its requirements.";
inline constexpr const char16_t* kLosslessFormatMessage =
    u"Lossless editing is not supported for this output format.";
inline constexpr const char16_t* kLosslessH264Hint =
    u"To utilize lossless editing in your export, select H.264 from the Encoder Options.";
inline constexpr const char16_t* kLosslessMpeg4Hint =
    u"To utilize lossless editing in your export, select MPEG4 from the Encoder Options.";
inline constexpr const char16_t* kLosslessAviMessage =
    u"To use lossless export with an AVI file, the input must be an AVI file.";
inline constexpr const char16_t* kLosslessGapMessage =
    u"A clip in the sequence does not support lossless encoding. Please try without lossless encoding.";

// Source packets are outside input: larger ones are refused before the
// rewrite buffer of twice their size is allocated.
inline constexpr int64_t kLosslessMaxPacketBytes = int64_t{256} << 20;

// An avcC record a copy can keep: version 1, 4-byte NAL lengths with the
// reserved bits set, the reserved bits of the SPS count set.
bool IsLengthPrefixedAvcConfig(const uint8_t* data, uint64_t length);
// Whether an H.264 stream's private data can be copied from a file with
// this extension: ".mp4", ".mkv" and ".mov" need the avcC form above,
// every other extension an Annex B header run (00 00 00 01 first).
bool IsCopyableH264Private(const uint8_t* data, uint64_t length, const char16_t* extension);
// Source files a copy can read: ".avi", ".mkv", ".mov", ".mp4".
bool IsLosslessSourceExtension(const char16_t* extension);
// Image sequences never qualify.
bool IsImageSequenceExtension(const char16_t* extension);

// Whether the export settings take a copied stream of the codec kind: null
// when they do, else the message for the user (the format message, or the
// hint to pick the matching encoder). Kinds other than H.264 and MPEG-4
// Part 2 answer null: their fate is decided by the caller.
const char16_t* LosslessOutputProblem(const LExportSettings& settings, int32_t codecKind);

// The sequence and then the picture parameter sets of an avcC record as
// 4-byte length-prefixed NAL units into out (emptied first); *spsBytes the
// size of the sequence part. False when a set's length runs past the record.
bool AvcConfigToLengthPrefixed(const uint8_t* avcC, uint64_t length, LPacketBuffer* out, uint64_t* spsBytes);

// An Annex B byte stream as 4-byte length-prefixed NAL units (zero bytes in
// front of a start code belong to it); out holds at least twice size.
// Returns the bytes written.
int64_t RewriteAnnexBToLengthPrefixed(const uint8_t* data, uint64_t size, uint8_t* out);

// A packet time in ms from its stamp and time base, rounded to nearest
// without an intermediate product that can overflow; INT64_MIN for a zero
// or negative denominator or a result that does not fit.
int64_t PacketTimeMs(int64_t stamp, int32_t timeBaseNum, int32_t timeBaseDen);
