// Runs one function in each of n forked child processes at once and waits
// for all: for tests of what two processes do to one file.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

// body(index) runs in child index (0 to n - 1); true when every child ran it
// to a true result.
template <typename Body>
bool RunInChildProcesses(int n, Body body) {
  pid_t children[16];
  if (n > 16) return false;
  for (int i = 0; i < n; ++i) {
    children[i] = fork();
    if (children[i] < 0) return false;
    if (children[i] == 0) _exit(body(i) ? 0 : 1);
  }
  bool ok = true;
  for (int i = 0; i < n; ++i) {
    int status = 0;
    ok = waitpid(children[i], &status, 0) == children[i] && WIFEXITED(status) && WEXITSTATUS(status) == 0 && ok;
  }
  return ok;
}
