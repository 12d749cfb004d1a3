#include "wallpaper_gsettings.h"
