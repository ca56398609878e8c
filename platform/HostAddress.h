// Host names to IPv4 addresses (the role gethostbyname played).
#pragma once

#include <cstdint>

// The first IPv4 address of the name, in network byte order; false when the
// name does not resolve or has no IPv4 address.
bool PlatformResolveHostIPv4(const char* host, uint32_t* address);
