// A waitable handle over a descriptor of ours (a pipe's read end, a socket,
// a listening socket): signalled while data or a connection waits on it, or
// once its other end has closed, so such descriptors join the wait sets of
// platform/Waitable.h beside events, threads and processes.
#pragma once

#include "platform/Waitable.h"

// The descriptor stays its owner's: closing the handle leaves it open, and
// it must outlive the handle. Null when fd is negative or memory is short.
PlatformHandle PlatformCreateReadableHandle(int fd);
