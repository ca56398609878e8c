// Test helpers for decoded frames judged by `ffmpeg -f framemd5`: the
// checksums of a framemd5 file and the checksum of one I420 frame.
#pragma once

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

extern "C" {
#include <libavutil/md5.h>
#include <libavutil/mem.h>
}

#include "frame/VideoFrame.h"

// The checksums of a framemd5 file, in order.
inline std::vector<std::string> FrameSums(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> sums;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    sums.push_back(line.substr(line.rfind(',') + 2));
  }
  return sums;
}

// The MD5 of an I420 frame's rows without their padding, as framemd5 hashes.
inline std::string FrameSum(LVideoFrame& frame) {
  uint8_t digest[16];
  AVMD5* md5 = av_md5_alloc();
  av_md5_init(md5);
  for (int plane = 0; plane < 3; ++plane) {
    const uint8_t* bits = ImagePlane(frame.buffer, plane);
    uint64_t stride = plane == 0 ? frame.buffer.stride0 : plane == 1 ? frame.buffer.stride1 : frame.buffer.stride2;
    int w = plane == 0 ? frame.buffer.width : (frame.buffer.width + 1) / 2;
    int h = plane == 0 ? frame.buffer.height : (frame.buffer.height + 1) / 2;
    for (int y = 0; y < h; ++y) av_md5_update(md5, bits + y * stride, w);
  }
  av_md5_final(md5, digest);
  av_free(md5);
  char text[33];
  for (int i = 0; i < 16; ++i) std::snprintf(text + 2 * i, 3, "%02x", digest[i]);
  return text;
}

