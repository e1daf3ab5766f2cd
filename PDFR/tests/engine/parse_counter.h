// Poppler's colour-space and function parses made by this test program, counted: the program
// defines the two parse entry points (and the colour map's constructor) itself, so its definitions
// come before the library's for the engine and for the library's own recursive calls, and each
// passes the call on. The counts are the parser's work: a shared object named in eight places is
// parsed, and counted, eight times.
#pragma once

namespace parse_counter {

// GfxColorSpace::parse calls: one per colour space and per alternate, base or underlying space
// the parser follows.
long color_spaces();
// Function::parse calls: one per function, each part of a stitching function counted.
long functions();
// Pictures' colour maps made over a colour space (GfxImageColorMap's constructor): each owns a
// copy of its space, every sample of a sampled tint copied with it.
long color_maps();

} // namespace parse_counter
