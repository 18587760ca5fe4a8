#pragma once

#include "theme/app_palette.h"

#include <QString>

// One entry of the profile menu. `icon` is a Material icon code point; its
// colour and tile are palette roles, so that they read in every theme.
struct MenuItem
{
    QString title;
    QString subtitle;
    QString icon;
    PaletteRole iconColor;
    PaletteRole tint;
    QString route;
};
