#include "wallpaper_xfce.h"
