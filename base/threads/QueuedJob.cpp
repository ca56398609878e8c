/*
 * Deleting a job also deletes the key it still holds.
 */
#include "base/threads/QueuedJob.h"

#include "base/threads/JobKeys.h"

LQueuedJob::~LQueuedJob() { delete queuedKey; }
