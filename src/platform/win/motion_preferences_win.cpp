/*
 * Reports reduced motion when Windows' client area animations are switched off; a failed query
 * counts as motion allowed.
 */
#include "platform/motion_preferences.h"

#include <windows.h>

namespace MotionPreferences {

bool reduceMotion()
{
    BOOL animations = TRUE;
    if (!SystemParametersInfoW(SPI_GETCLIENTAREAANIMATION, 0, &animations, 0))
        return false;
    return animations == FALSE;
}

} // namespace MotionPreferences
