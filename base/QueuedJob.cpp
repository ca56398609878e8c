/*
 * A job owns its queuedKey and deletes it when destroyed.
 */
#include "base/QueuedJob.h"

#include "base/JobKeys.h"

LQueuedJob::~LQueuedJob() { delete queuedKey; }
