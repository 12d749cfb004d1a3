#pragma once

// The resources of Zorim32.exe (zorim.rc).
#define IDI_ZORIM 1
// Windows reads a program's manifest from resource 1 of type RT_MANIFEST (24).
#define IDR_MANIFEST 1
#ifndef RT_MANIFEST
#define RT_MANIFEST 24
#endif
