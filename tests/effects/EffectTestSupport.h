// Test helpers of the effect model: making effects through the registered
// factory, their parameter text as std::string, and key lists as vectors.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "base/editing/KeyframeList.h"
#include "effects/EffectParam.h"
#include "effects/EffectSwitchParam.h"
#include "effects/RegisterEffects.h"
#include "project/Effect.h"
#include "project/EffectFactory.h"

using EffectPtr = std::unique_ptr<LEffect>;

// A new effect of the type through the project model's factory (the
// effects' factory registered first).
inline EffectPtr Make(int32_t typeId) {
  RegisterEffects();
  return EffectPtr(CreateEffect(typeId));
}

template <typename T>
std::unique_ptr<T> MakeAs(int32_t typeId) {
  EffectPtr effect = Make(typeId);
  T* typed = dynamic_cast<T*>(effect.get());
  EXPECT_NE(typed, nullptr) << "type " << typeId;
  if (typed) effect.release();
  return std::unique_ptr<T>(typed);
}

inline std::string Text(const LEffect& effect) {
  LStringA text;
  effect.WriteParams(&text);
  EXPECT_EQ(std::string(text.c_str()).size(), text.length) << "the text must end in its NUL";
  return std::string(text.c_str(), text.length);
}

// (position, value) of each key in list order.
template <typename Key>
std::vector<std::pair<double, double>> Keys(const Key* list) {
  std::vector<std::pair<double, double>> out;
  for (const Key* k = list; k; k = k->next) out.emplace_back(k->position, static_cast<double>(k->value));
  return out;
}
