/*
 * Lets ReadRequestBlock check the request and writes only if it yields a place.
 */
#include "ui/element/AnswerIntRequest.h"

#include "ui/element/ElementRecords.h"

int32_t AnswerIntRequest(LElementRequest& request, int32_t value) {
  if (auto* answer = static_cast<int32_t*>(ReadRequestBlock(request, 4, false))) *answer = value;
  return request.status;
}
