// Temporary files that killed runs left beside their fragments.
#pragma once

// The first time this process writes a fragment into the folder of targetPath (narrow, or
// UTF-16 when wide is 1), removes the unfinished fragments that runs killed while writing there
// left behind (SIGKILL, a second Ctrl+C): the writer's own temporary names only, regular files
// only, never through a link, never one of this process or of a process still running. Later
// fragments into the same folder (by any path that leads to it) do not look again.
void FragmentSweepFolderOnce(const void* targetPath, int wide);
