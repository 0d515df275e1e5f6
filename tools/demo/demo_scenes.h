// The demo animations. Each scene paints frame `frame` (0 to frames - 1) of a loop: every
// motion in it turns a whole number of times per loop, so the last frame flows into the
// first. Every region of a picture looks like no other (a broad colour gradient across the
// whole grid, shapes of their own in each part), so that all 12 tiles can be told apart.
#pragma once

#include "tools/demo/demo_art.h"

namespace demo {

// A sun with turning rays, moons circling it and a ringed planet, a comet passing over a
// nebula that shades from indigo to ember.
Canvas PaintOrbits(int frame, int frames);

// A bay at sunset: a lighthouse on a cliff sweeping its beam, a sailing boat on rolling
// waves, gulls, clouds and the sun's glitter on the water.
Canvas PaintTides(int frame, int frames);

}  // namespace demo
