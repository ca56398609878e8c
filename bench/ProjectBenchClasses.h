// The effect and media clip classes the project benchmarks fill their
// synthetic projects with.
#pragma once

#include <new>

#include "project/Effect.h"
#include "project/clips/Clip.h"

// An effect with a parameter string the size real effects write.
class BenchEffect : public LEffect {
 public:
  explicit BenchEffect(int32_t type) : LEffect(type) {
    params.AppendText("brightness=0.150000&contrast=1.200000&saturation=0.950000&keys=0:0.1,0.5:0.2,1:0.1");
    params.Terminate();
  }
  LEffect* Clone() const override { return new (std::nothrow) BenchEffect(*this); }
  bool Equals(const LEffect& other) const override { return other.typeId == typeId; }
  void WriteParams(LStringA* out) const override { out->AppendText(params.c_str()); }
  void ReadParams(const char* text) override { params.Assign(text); }

  LStringA params;
};

// A media clip of the bin: a file path and nothing else of its own.
class BenchClip : public LClip {
 public:
  explicit BenchClip(int32_t type) : LClip(type) {}
  LClip* Clone() const override { return new (std::nothrow) BenchClip(*this); }
  void WriteParams(LStringA* text, bool full, bool rawTimes, const LProject* project,
                   const LClip* otherClip) const override {
    WriteBaseParams(text, full, rawTimes, project, otherClip);
  }
  void ReadParams(const LParamMap& map) override { ReadBaseParams(map); }
  const char16_t* GetMediaPath() const override { return path.c_str(); }

  LStringW path;

 protected:
  BenchClip(const BenchClip&) = default;
};
