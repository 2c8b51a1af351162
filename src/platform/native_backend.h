// native_backend.h: the desktop backend of the platform the build is for.
//
// The SDL backend on Linux, the Win32 backend on Windows; the virtual
// backend builds on whichever it is, so tests and tools get a real GL
// context of the same driver as the demo:
//
//     platform::NativeBackend& desktop = ...;   // SdlBackend or Win32Backend
#pragma once

#ifdef _WIN32
#include "platform/win32/win32_backend.h"
namespace platform {
using NativeBackend = Win32Backend;
}
#else
#include "platform/sdl/sdl_backend.h"
namespace platform {
using NativeBackend = SdlBackend;
}
#endif
