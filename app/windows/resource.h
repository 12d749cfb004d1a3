#pragma once

// The resources of Zorim32.exe (zorim.rc).
#define IDI_ZORIM 1
