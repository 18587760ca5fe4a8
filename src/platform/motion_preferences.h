#pragma once

// Whether the user asked the system to avoid animations.
namespace MotionPreferences {
bool reduceMotion();
}
