#include "platform/motion_preferences.h"

#include <QByteArray>
#include <QtGlobal>

namespace MotionPreferences {

// Linux desktops expose this setting in incompatible ways, so the client reads
// one switch of its own: VEYRA_REDUCE_MOTION=1 turns page animations off.
bool reduceMotion()
{
    const QByteArray flag = qgetenv("VEYRA_REDUCE_MOTION");
    return !flag.isEmpty() && flag != "0";
}

} // namespace MotionPreferences
