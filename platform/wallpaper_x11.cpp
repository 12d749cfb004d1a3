#include "wallpaper_x11.h"
