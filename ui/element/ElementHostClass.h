// Start-up registration of element hosting: the "LPC" window class the host
// controls are made of, and the element table with its null element and
// root panel, built on the interface thread before any tree exists.
#pragma once

// Harmless to call again.
void RegisterElementHostClass();
// Whether RegisterElementHostClass ran in this process.
bool ElementHostClassRegistered();
