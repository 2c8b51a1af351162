// captions.h: the effect captions, white outline text fading in once.
//
// initCaptions creates the shared outline font and starts the six caption
// faders; the texture library calls it as its first step. Each drawer sets
// its own projection, advances its fader and draws its caption.
#pragma once

void initCaptions();

void drawCaptionTravellingCubes(float delta);
void drawCaptionLooseLines(float delta);
void drawCaptionPastMemories(float delta);
void drawCaptionMotions(float delta);
void drawCaptionShadeCluster(float delta);
// Pulses with time instead of fading.
void drawCaptionEndOfIntro(float time);
