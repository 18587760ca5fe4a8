/*
 * Picks Qt Quick's graphics API and logs the reason. apply() reads the environment, has decide()
 * weigh the override, the device check and the OpenGL probe in that order, then sets the result on
 * QQuickWindow. The probe is passed as a function, so a context is created only when the earlier
 * steps have settled nothing. parseOverride(), isSoftwareRasterizer() and decide() work on their
 * arguments alone.
 */
#include "app/renderer_choice.h"

#include <QDebug>
#include <QDir>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QQuickWindow>
#include <QSGRendererInterface>

namespace RendererChoice {

std::optional<Renderer> parseOverride(const QString &text)
{
    // " OpenGL " becomes "opengl" and is accepted; "vulkan" gives no override.
    const QString value = text.trimmed().toLower();
    if (value == QLatin1String("software"))
        return Renderer::Software;
    if (value == QLatin1String("opengl"))
        return Renderer::OpenGl;
    return std::nullopt;
}

bool isSoftwareRasterizer(const QString &glRenderer)
{
    const QString name = glRenderer.trimmed().toLower();
    if (name.isEmpty())
        return true;
    // Mesa's CPU drivers, and what Windows reports without a GPU driver.
    static const char *const rasterizers[] = {"llvmpipe", "softpipe", "swrast", "software rasterizer",
                                              "gdi generic", "microsoft basic render driver"};
    // A substring is enough, since drivers add details to the name: "llvmpipe (LLVM, 256 bits)"
    // still counts as llvmpipe.
    for (const char *rasterizer : rasterizers) {
        if (name.contains(QLatin1String(rasterizer)))
            return true;
    }
    return false;
}

Decision decide(const QString &overrideText, bool hasGraphicsDevice, const std::function<QString()> &probeGlRenderer)
{
    // A valid override wins over everything below: "opengl" is returned even without a graphics
    // device, and the probe does not run.
    if (const auto forced = parseOverride(overrideText))
        return {*forced, QStringLiteral("VEYRA_RENDERER=%1").arg(overrideText.trimmed())};
    if (!hasGraphicsDevice)
        return {Renderer::Software, QStringLiteral("no graphics device")};
    const QString glRenderer = probeGlRenderer();
    // isSoftwareRasterizer() would also accept an empty name; testing it first gives the log a
    // reason of its own.
    if (glRenderer.isEmpty())
        return {Renderer::Software, QStringLiteral("no OpenGL available")};
    if (isSoftwareRasterizer(glRenderer))
        return {Renderer::Software, QStringLiteral("OpenGL is a software rasteriser (%1)").arg(glRenderer)};
    return {Renderer::QtDefault, QStringLiteral("OpenGL renderer %1").arg(glRenderer)};
}

bool hasGraphicsDevice()
{
#if defined(Q_OS_LINUX)
    // QDir::System is needed because device nodes are neither regular files nor directories, and
    // entryList() would otherwise leave them out.
    const QDir dri(QStringLiteral("/dev/dri"));
    if (!dri.entryList({QStringLiteral("renderD*")}, QDir::System).isEmpty())
        return true;
    // The digit in the pattern asks for a numbered device: nvidia0 matches, nvidiactl does not.
    return !QDir(QStringLiteral("/dev")).entryList({QStringLiteral("nvidia[0-9]*")}, QDir::System).isEmpty();
#else
    return true;
#endif
}

QString probeGlRenderer()
{
    QOffscreenSurface surface;
    surface.create();
    QOpenGLContext context;
    // The order counts: makeCurrent() needs both a valid surface and a created context. Any
    // failure gives the empty string that decide() reads as no OpenGL.
    if (!surface.isValid() || !context.create() || !context.makeCurrent(&surface))
        return {};
    // The string belongs to OpenGL, so it is copied into a QString while the context is still
    // current. A null result becomes an empty string.
    const auto *name = reinterpret_cast<const char *>(context.functions()->glGetString(GL_RENDERER));
    const QString renderer = name ? QString::fromLatin1(name) : QString();
    context.doneCurrent();
    return renderer;
}

Decision apply()
{
    const QString overrideText = qEnvironmentVariable("VEYRA_RENDERER");
    Decision decision;
    // A valid VEYRA_RENDERER beats Qt's variables, an unrecognised one does not: "vulkan" together
    // with QSG_RHI_BACKEND ends in this branch, without the warning below.
    if (!parseOverride(overrideText) && (qEnvironmentVariableIsSet("QT_QUICK_BACKEND") || qEnvironmentVariableIsSet("QSG_RHI_BACKEND"))) {
        decision = {Renderer::QtDefault, QStringLiteral("Qt's backend variables are set")};
    } else {
        if (!overrideText.isEmpty() && !parseOverride(overrideText))
            qWarning().noquote() << QStringLiteral("VeyraVPN ignores VEYRA_RENDERER=%1 (software or opengl)").arg(overrideText);
        decision = decide(overrideText, hasGraphicsDevice(), probeGlRenderer);
    }
    switch (decision.renderer) {
    case Renderer::Software:
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        break;
    case Renderer::OpenGl:
        QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
        break;
    // Setting no API here leaves Qt's own selection, including its backend variables, in force.
    case Renderer::QtDefault:
        break;
    }
    qInfo().noquote() << QStringLiteral("VeyraVPN renderer: %1 (%2)")
                             .arg(decision.renderer == Renderer::Software ? QStringLiteral("software")
                                  : decision.renderer == Renderer::OpenGl ? QStringLiteral("OpenGL")
                                                                          : QStringLiteral("Qt's default"),
                                  decision.reason);
    return decision;
}

} // namespace RendererChoice
