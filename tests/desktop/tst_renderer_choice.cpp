/*
 * Checks how RendererChoice::decide() picks a renderer from an override text, the presence of a
 * graphics device and a probe that names the OpenGL renderer. Each data row holds these inputs,
 * the expected choice and whether the probe may run. Together the rows fix an order: a known
 * override wins, then a missing device means software, and only then does the probed name count.
 */
#include "app/renderer_choice.h"

#include <QTest>

using RendererChoice::Renderer;

// Lets Renderer serve as a column type for addColumn() and QFETCH. It has to stand outside any
// namespace and before the first use.
Q_DECLARE_METATYPE(RendererChoice::Renderer)

class TestRendererChoice : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void decide_data()
    {
        QTest::addColumn<QString>("override");
        QTest::addColumn<bool>("device");
        QTest::addColumn<QString>("glRenderer");
        QTest::addColumn<bool>("probes");
        QTest::addColumn<Renderer>("renderer");
        QTest::newRow("llvmpipe") << "" << true << "llvmpipe (LLVM 15.0.6, 256 bits)" << true << Renderer::Software;
        QTest::newRow("softpipe") << "" << true << "softpipe" << true << Renderer::Software;
        QTest::newRow("swrast") << "" << true << "Mesa DRI swrast" << true << Renderer::Software;
        QTest::newRow("mesa software rasterizer") << "" << true << "Software Rasterizer" << true << Renderer::Software;
        QTest::newRow("windows without a driver") << "" << true << "GDI Generic" << true << Renderer::Software;
        QTest::newRow("no OpenGL at all") << "" << true << "" << true << Renderer::Software;
        QTest::newRow("a GPU keeps Qt's choice") << "" << true << "Mesa Intel(R) UHD Graphics 620 (KBL GT2)" << true << Renderer::QtDefault;
        QTest::newRow("another GPU") << "" << true << "NVIDIA GeForce RTX 3060/PCIe/SSE2" << true << Renderer::QtDefault;
        QTest::newRow("override software on a GPU") << "software" << true << "AMD Radeon RX 6600" << false << Renderer::Software;
        // The spaces and capitals are deliberate: the override must be recognised despite them.
        QTest::newRow("override opengl on llvmpipe") << " OpenGL " << true << "llvmpipe" << false << Renderer::OpenGl;
        // Names a GPU on purpose: if the probe were asked after all, the choice would come out
        // differently.
        QTest::newRow("no graphics device: no probe") << "" << false << "NVIDIA GeForce RTX 3060/PCIe/SSE2" << false
                                                      << Renderer::Software;
        QTest::newRow("override opengl without a device") << "opengl" << false << "" << false << Renderer::OpenGl;
        QTest::newRow("unknown override is none") << "vulkan" << true << "llvmpipe" << true << Renderer::Software;
    }

    void decide()
    {
        QFETCH(QString, override);
        QFETCH(bool, device);
        QFETCH(QString, glRenderer);
        QFETCH(bool, probes);
        QFETCH(Renderer, renderer);
        bool probed = false;
        // Notes that it was called, which the returned decision alone would not show.
        const RendererChoice::Decision decision = RendererChoice::decide(override, device, [&] {
            probed = true;
            return glRenderer;
        });
        QCOMPARE(decision.renderer, renderer);
        // An override or a machine without a device spares the start the probe.
        QCOMPARE(probed, probes);
        QVERIFY(!decision.reason.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestRendererChoice)
#include "tst_renderer_choice.moc"
