// The empty project each job-queue worker keeps for its jobs' use. Projects
// belong to the project layer above, which registers how one is made and
// destroyed; without a registration workers have none (null).
#pragma once

class LProject;

using LProjectFactory = LProject* (*)();
using LProjectDestroyer = void (*)(LProject* project);

void SetWorkerProjectFactory(LProjectFactory create, LProjectDestroyer destroy);
// A new empty project, or null.
LProject* CreateWorkerProject();
void DestroyWorkerProject(LProject* project);
