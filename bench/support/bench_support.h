// What the benchmarks share: the process's processor time, a test picture drawn into the
// framebuffer, and a window that opens on any machine.
#pragma once

namespace benchsupport {

// The processor time the process used so far, user and system, in seconds.
double CpuSeconds();

// Draws frame `t` of an animation with smooth areas and detail, as real frames have (runs
// for the encoder and single pixels alike), into the 320 x 200 framebuffer.
void DrawFrame(int t);

// Without a display to open a window on, the window backend draws nowhere (SDL's dummy
// video driver); the sound is never played. Either stays as the environment says.
void PrepareWindowDrivers();

}  // namespace benchsupport
