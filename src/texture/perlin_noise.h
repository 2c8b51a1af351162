// perlin_noise.h: two-dimensional gradient noise on 256 lattice entries.
//
// One global set of tables serves both noise generators. Every generation
// rebuilds it from the runtime's srand/rand, so an image depends only on
// the seed it passes to initNoise, never on what was generated before:
//
//     initNoise(seed);                   // main thread, before the rows
//     float c = fractalSum(x, y) + 0.5f; // any thread, tables read only
//
// The tables are written by initNoise alone and only read afterwards, so
// the per-pixel calls may run on several threads at once.
#pragma once

// Rebuilds the permutation and gradient tables from srand(seed).
void initNoise(int seed);

// Gradient noise at (x, y), roughly -0.7 .. 0.7, zero on lattice points.
// Defined for x and y above -4096 (the lattice offset).
float noise2(float x, float y);

// Eight octaves of noise2, amplitude halving and frequency doubling.
float fractalSum(float x, float y);
// The same octaves of |noise2|.
float turbulence(float x, float y);
