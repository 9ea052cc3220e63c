// The engine's routines that the race code calls, until the engine's own headers are in.
#pragma once

// Queues the current stage's scene palettes.
void queue_stage_load();
