// startup.h: the show's own start-up, run once before anything is dumped.
//
// The content depends on the order in which start-up builds it (every
// texture generator reseeds the random stream, the effects draw from it in
// turn and register meshes by name), so the dump runs the real thing: the
// show's start-up on the virtual backend, up to and including its first
// frame, which draws nothing; only the music, which comes after all the
// content, is left silent. Afterwards the window is closed again; the
// operators keep their images and meshes in memory.
//
//     if (!runStartup()) return kExitFailure;   // reason on standard error
//     Mesh* lake = static_cast<Mesh*>(gRegistry.find("lake"));
//
// Needs a display for the hidden window's GL context.
#pragma once

// True when the start-up ran; later calls return the first result.
bool runStartup();
