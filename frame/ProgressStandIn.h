// Stand-in for the base library's progress sink until it lands: only the
// cancel test that image work asks, and the sink that never cancels.
#pragma once

class LProgressSink {
 public:
  virtual ~LProgressSink() = default;
  virtual bool IsCancelled() = 0;
};

class LSilentProgressSink : public LProgressSink {
 public:
  bool IsCancelled() override { return false; }
};
