// Answering a get request of the block kind with one 32-bit value.
#pragma once

#include <cstdint>

struct LElementRequest;

// Writes the value to the request's answer place. Status 4 (nothing
// written) when the size is not 4, 3 when the code is not a get of the
// block kind; the request's status is returned.
int32_t AnswerIntRequest(LElementRequest& request, int32_t value);
