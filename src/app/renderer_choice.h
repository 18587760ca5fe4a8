#pragma once

#include <QString>

#include <functional>
#include <optional>

// Which scene graph renderer the windows use. Qt Quick picks OpenGL in a real
// X window; without a GPU that is a software rasteriser (Mesa's llvmpipe)
// redrawing the whole window on every change, several times the CPU and memory
// of Qt Quick's own software renderer. Chosen once, before the first window.
namespace RendererChoice {

enum class Renderer {
    Software,    // Qt Quick's software renderer
    QtDefault,   // whatever Qt picks (OpenGL on Linux, Direct3D on Windows)
    OpenGl,      // OpenGL, forced
};

struct Decision
{
    Renderer renderer = Renderer::QtDefault;
    QString reason; // English, for the debug console
};

// "software" or "opengl" (any letter case, trimmed); anything else is no override.
std::optional<Renderer> parseOverride(const QString &text);

// True for an OpenGL renderer string that names a CPU rasteriser (llvmpipe,
// softpipe, swrast, Windows' GDI Generic, ...) and for an empty one (no OpenGL).
bool isSoftwareRasterizer(const QString &glRenderer);

// The decision from VEYRA_RENDERER's value and, when there is no override,
// the probed GL_RENDERER (empty: OpenGL is not available). Without a graphics
// device the probe is skipped: it would only load the software rasteriser,
// which stays in memory for the life of the process (about 55 MiB here).
Decision decide(const QString &overrideText, bool hasGraphicsDevice, const std::function<QString()> &probeGlRenderer);

// Whether the machine has a device that can render: on Linux a DRM render node
// (/dev/dri/renderD*) or NVIDIA's device; elsewhere assumed.
bool hasGraphicsDevice();

// GL_RENDERER of a throwaway OpenGL context; empty when none can be made.
// Needs the application object.
QString probeGlRenderer();

// Decides from the environment (VEYRA_RENDERER; a Qt backend variable the user
// set is left to Qt), applies the choice and returns it. Call after the
// application object exists and before the first window.
Decision apply();

} // namespace RendererChoice
