// LDav1dDecoder: AV1 packets decoded by the dav1d library into 8-bit 4:2:0
// frames. A frame keeps its own reference to the decoded picture; a packet
// that dav1d cannot take yet is kept and sent again, never dropped.
#pragma once

#include <cstdint>

#include "media/decoders/VideoDecoder.h"

struct Dav1dContext;
struct LDav1dState;

class LDav1dDecoder final : public LVideoDecoder {
 public:
  // privateData is the stream's "av1C" record; its sequence header goes to
  // dav1d before the first packet (containers need not repeat it in-band).
  explicit LDav1dDecoder(const uint8_t* privateData = nullptr, uint64_t privateSize = 0);
  ~LDav1dDecoder() override;
  LDav1dDecoder(const LDav1dDecoder&) = delete;
  LDav1dDecoder& operator=(const LDav1dDecoder&) = delete;

  // False for an empty packet, one dav1d refuses, or when no decoder could
  // be opened (the next packet tries again).
  bool SendPacket(LMediaPacket* packet) override;
  // No data follows: ReceiveFrame waits for the pictures dav1d still holds.
  void Drain() override { draining_ = true; }
  void Flush() override;
  // Only 8-bit 4:2:0 pictures are delivered; others are released.
  bool ReceiveFrame(LProgressSink* sink, LVideoFrame* frame) override;

  int32_t OutputPixelFormat() const { return 11; }

 private:
  // Sends the kept packet; true when dav1d took it (or none was kept).
  bool SendPending();
  // Opens dav1d and sends the sequence header of the "av1C" record.
  bool Open();

  Dav1dContext* context_ = nullptr;
  bool draining_ = false;
  LDav1dState* state_ = nullptr;  // the kept packet and picture, the av1C record
};
