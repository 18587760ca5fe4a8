#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace Fonts {

// Registers the bundled icon font and picks a CJK-capable default family.
void install();

// Family name of the Material icon font, or an empty text when it could not be loaded.
QString iconFamily();

} // namespace Fonts

// The font families views use, for QML.
class AppFonts : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString icons READ icons CONSTANT)

public:
    using QObject::QObject;
    QString icons() const { return Fonts::iconFamily(); }
};
