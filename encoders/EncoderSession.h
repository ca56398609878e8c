// The program side of the video encoder protocol
// (export/encoders/EncoderProtocol.h) that "x264enc7x64" and "x265enc3x64"
// share: the shared memory named in the open block, the answers, the frame
// block's planes held to the memory, and the command loop.
#pragma once

#include <cstddef>
#include <cstdint>

struct LSharedView {
  uint8_t* bytes = nullptr;
  uint64_t size = 0;

  ~LSharedView();
  // Maps the whole regular file named in the open block field (256 bytes).
  bool Map(const uint8_t* nameField);
};

// One encoded access unit, or size 0 for none.
struct LAnswer {
  uint64_t size = 0;
  int64_t pts = 0;
  int64_t dts = 0;
  bool key = false;
};

// Collects NAL units into [offset, offset + room) of the view; false when
// they do not fit (the program then ends instead of answering).
struct LOutputArea {
  const LSharedView* view;
  uint64_t offset;
  uint64_t room;
  uint64_t used = 0;
  bool Add(const uint8_t* data, uint64_t n);
};

// The I420 planes of a frame block inside the view, and its other fields;
// false when a plane lies outside the view or is too small for the picture.
struct LFramePlanes {
  uint8_t* plane[3];
  int32_t stride[3];
  uint64_t total;  // the output area starts here
  uint64_t room;
  int64_t time;
  bool forceKey;
};
bool ReadFramePlanes(const LSharedView& view, const uint8_t* block, int32_t width, int32_t height, LFramePlanes* out);

bool SendAnswer(const LAnswer& answer);
// The private data length, the marker and the data.
bool SendOpenAnswer(const uint8_t* data, uint32_t length);

class LEncoderSession {
 public:
  virtual ~LEncoderSession() = default;
  // Reads the open block's fields, maps the memory, opens the encoder and
  // sends the open answer.
  virtual bool Open(const uint8_t* block) = 0;
  virtual bool Frame(const uint8_t* block) = 0;
  // Answers the next held access unit into [offset, offset + room), size 0
  // when none is left.
  virtual bool Flush(uint64_t offset, uint64_t room) = 0;

 protected:
  // The fields both open blocks share: the marker at markerOffset, the
  // memory named at nameOffset (mapped), an even picture size.
  bool OpenPicture(const uint8_t* block, uint32_t nameOffset, uint32_t markerOffset);

  LSharedView view_;
  int32_t width_ = 0;
  int32_t height_ = 0;
};

// Reads commands until the close command or the end of the input: 0 after a
// clean close, 1 after a protocol error.
int RunEncoderProtocol(LEncoderSession* session, uint32_t openBlockSize);
