// The players that can sound, in one process-wide list, so that starting
// one stops all the others.
#pragma once

#include <cstdint>

class LStoppable {
 public:
  virtual void Stop() = 0;

 protected:
  ~LStoppable() = default;
};

// Adds an entry at the front (thread id 0 until the player's thread runs).
void RegisterPlayer(LStoppable* player);
// Removes every entry of the player.
void UnregisterPlayer(LStoppable* player);
// Stops every registered player but this one, under the registry lock.
void StopOtherPlayers(LStoppable* player);
// The player thread writes its id into its entries when it starts.
void SetRegisteredPlayerThread(LStoppable* player, uint32_t threadId);
// The id recorded for the player; 0 when none (or not registered).
uint32_t RegisteredPlayerThread(LStoppable* player);
