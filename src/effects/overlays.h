// overlays.h: what the main loop lays over or behind the 3D scenes.
#pragma once

// Three rows of multiplicative circle sprites scrolling behind "loose
// lines"; the phase persists across visits.
void drawDriftingCircles(float delta);
// The captured frame (the render target) re-drawn as count translucent
// planes from depth -start, step apart: a radial trail of the last frame.
// A pass lays as many planes as the GL has texture units, at most
// mostPerPass; fewer give the same picture up to 8-bit rounding.
constexpr int kEchoMostLayersPerPass = 16;
void drawEchoLayers(float start, float step, int count, float alpha, int mostPerPass = kEchoMostLayersPerPass);
