/*
 * Carries commands and answers over standard input and output, while pictures and coded data pass
 * through a shared file mapping. RunEncoderProtocol reads each command with its block and hands it
 * to the session. OpenPicture maps the memory and sets the picture size, against which
 * ReadFramePlanes checks the planes of a frame. Offsets and sizes arrive from the other process,
 * so planes and output are held to the view's size before use.
 */
#include "encoders/EncoderSession.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "encoders/StdPipes.h"
#include "export/encoders/EncoderProtocol.h"

LSharedView::~LSharedView() {
  if (bytes) munmap(bytes, size);
}

// Meant for one call per view, since the destructor unmaps only the mapping held last.
bool LSharedView::Map(const uint8_t* nameField) {
  char name[kEncoderMemoryNameBytes];
  memcpy(name, nameField, sizeof(name));
  // Ends the name even when the field is filled to its last byte.
  name[sizeof(name) - 1] = 0;
  int fd = open(name, O_RDWR | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat facts;
  // An empty file is refused here because a mapping of length zero is not possible.
  if (fstat(fd, &facts) == 0 && S_ISREG(facts.st_mode) && facts.st_size > 0) {
    void* p = mmap(nullptr, static_cast<size_t>(facts.st_size), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (p != MAP_FAILED) {
      bytes = static_cast<uint8_t*>(p);
      size = static_cast<uint64_t>(facts.st_size);
    }
  }
  // The mapping stays valid after its descriptor is closed.
  close(fd);
  return bytes != nullptr;
}

bool LOutputArea::Add(const uint8_t* data, uint64_t n) {
  // Written with subtractions so that huge values cannot wrap around. With a view of 1000 bytes
  // and offset 900, a room of 200 fails because only 100 remain. As used never passes room, room -
  // used cannot wrap either.
  if (offset > view->size || room > view->size - offset || n > room - used) return false;
  memcpy(view->bytes + offset + used, data, n);
  used += n;
  return true;
}

bool ReadFramePlanes(const LSharedView& view, const uint8_t* block, int32_t width, int32_t height,
                     LFramePlanes* out) {
  if (GetLe32(block + kFrameMarker) != kEncoderProtocolMarker) return false;
  for (int i = 0; i < 3; ++i) {
    uint64_t offset = GetLe32(block + kFramePlaneOffsets + 4 * i);
    uint64_t size = GetLe32(block + kFramePlaneSizes + 4 * i);
    uint64_t row = GetLe32(block + kFramePlaneRowBytes + 4 * i);
    // The two chroma planes have half the width and height: for 1920x1080 each needs rows of at
    // least 960 bytes and, at that row size, 540 * 960 = 518400 bytes.
    uint64_t rows = i == 0 ? static_cast<uint64_t>(height) : static_cast<uint64_t>(height) / 2;
    uint64_t columns = i == 0 ? static_cast<uint64_t>(width) : static_cast<uint64_t>(width) / 2;
    // The row limit keeps the stride within int32_t. On failure, out may already hold the earlier
    // planes.
    if (offset > view.size || size > view.size - offset || row < columns || row > 0x7FFFFFFF || row * rows > size)
      return false;
    out->plane[i] = view.bytes + offset;
    out->stride[i] = static_cast<int32_t>(row);
  }
  // The output area is not checked here; LOutputArea::Add compares an area with the view when data
  // is added.
  out->total = GetLe32(block + kFrameTotal);
  out->room = GetLe32(block + kFrameRoom);
  out->time = static_cast<int64_t>(GetLe64(block + kFrameTime));
  out->forceKey = block[kFrameForceKey] != 0;
  return true;
}

bool SendAnswer(const LAnswer& answer) {
  uint8_t block[kEncoderAnswerSize] = {};
  PutLe64(block + kAnswerSize, answer.size);
  PutLe64(block + kAnswerPts, static_cast<uint64_t>(answer.pts));
  PutLe64(block + kAnswerDts, static_cast<uint64_t>(answer.dts));
  block[kAnswerKey] = answer.key ? 1 : 0;
  PutLe32(block + kAnswerMarker, kEncoderProtocolMarker);
  return WriteAll(1, block, sizeof(block));
}

bool SendOpenAnswer(const uint8_t* data, uint32_t length) {
  uint8_t head[kEncoderOpenAnswerSize];
  PutLe32(head, length);
  PutLe32(head + 4, kEncoderProtocolMarker);
  return WriteAll(1, head, sizeof(head)) && WriteAll(1, data, length);
}

bool LEncoderSession::OpenPicture(const uint8_t* block, uint32_t nameOffset, uint32_t markerOffset) {
  if (GetLe32(block + markerOffset) != kEncoderProtocolMarker || !view_.Map(block + nameOffset)) return false;
  width_ = static_cast<int32_t>(GetLe32(block + kX264OpenWidth));
  height_ = static_cast<int32_t>(GetLe32(block + kX264OpenHeight));
  // The combined low bit is set when either side is odd, so 1920x1081 is refused. Values above the
  // int32_t range turn negative and fail the first tests.
  return width_ > 0 && height_ > 0 && width_ <= 16384 && height_ <= 16384 && ((width_ | height_) & 1) == 0;
}

int RunEncoderProtocol(LEncoderSession* session, uint32_t openBlockSize) {
  bool open = false;
  std::vector<uint8_t> openBlock(openBlockSize);
  for (;;) {
    uint8_t word[4];
    // End of input counts as a normal end once the encoder is open, but as an error before that.
    if (!ReadAll(0, word, sizeof(word))) return open ? 0 : 1;
    uint32_t command = GetLe32(word);
    if (command == kEncoderCommandOpen && !open) {
      if (!ReadAll(0, openBlock.data(), openBlockSize) || !session->Open(openBlock.data())) return 1;
      open = true;
    } else if (command == kEncoderCommandFrame && open) {
      uint8_t block[kEncoderFrameBlockSize];
      if (!ReadAll(0, block, sizeof(block)) || !session->Frame(block)) return 1;
    } else if (command == kEncoderCommandFlush && open) {
      uint8_t block[kEncoderFlushBlockSize];
      // The block holds the offset at byte 0, the room at 8 and the marker at 16.
      if (!ReadAll(0, block, sizeof(block)) || GetLe32(block + 16) != kEncoderProtocolMarker ||
          !session->Flush(GetLe64(block), GetLe64(block + 8)))
        return 1;
    } else if (command == kEncoderCommandClose) {
      uint8_t marker[4];
      ReadAll(0, marker, sizeof(marker));
      uint8_t ack[4];
      PutLe32(ack, kEncoderProtocolMarker);
      WriteAll(1, ack, sizeof(ack));
      return 0;
    } else {
      // Reached by unknown commands and by those out of order, such as a second open or a frame
      // before the open.
      return 1;
    }
  }
}
