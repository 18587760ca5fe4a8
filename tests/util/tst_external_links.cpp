#include "util/external_links.h"

#include <QDesktopServices>
#include <QTest>
#include <QUrl>

// Takes the place of the system's URL handlers, so that what would reach the
// browser (or any other handler) is seen here.
class HandlerRecorder : public QObject
{
    Q_OBJECT

public:
    QList<QUrl> opened;

public Q_SLOTS:
    void open(const QUrl &url) { opened << url; }
};

class TestExternalLinks : public QObject
{
    Q_OBJECT

    HandlerRecorder m_handler;
    // Every scheme of the cases below.
    const QStringList m_schemes{QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("file"),
                                QStringLiteral("ms-settings"), QStringLiteral("javascript"), QString()};

private Q_SLOTS:
    void initTestCase()
    {
        for (const QString &scheme : m_schemes)
            QDesktopServices::setUrlHandler(scheme, &m_handler, "open");
    }

    void cleanupTestCase()
    {
        for (const QString &scheme : m_schemes)
            QDesktopServices::unsetUrlHandler(scheme);
    }

    void init() { m_handler.opened.clear(); }

    // Links come from the panel; only web pages may be handed to the system.
    void onlyWebUrlsAreOpened_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("opened"); // what reaches the handler, empty: nothing
        QTest::newRow("https") << "https://download.example.com/veyra.exe" << "https://download.example.com/veyra.exe";
        QTest::newRow("http, padded") << "  http://example.com/x " << "http://example.com/x";
        QTest::newRow("upper-case scheme") << "HTTPS://example.com" << "https://example.com";
        QTest::newRow("local file") << "file:///C:/Windows/System32/calc.exe" << "";
        QTest::newRow("other handler") << "ms-settings:network" << "";
        QTest::newRow("javascript") << "javascript:alert(1)" << "";
        QTest::newRow("no host") << "https://" << "";
        QTest::newRow("not a URL") << "下载地址" << "";
        QTest::newRow("empty") << "" << "";
    }
    void onlyWebUrlsAreOpened()
    {
        QFETCH(QString, url);
        QFETCH(QString, opened);
        QCOMPARE(ExternalLinks::isWebUrl(url), !opened.isEmpty());
        QCOMPARE(ExternalLinks::openWebUrl(url), !opened.isEmpty());
        QCOMPARE(m_handler.opened, opened.isEmpty() ? QList<QUrl>() : QList<QUrl>{QUrl(opened)});
    }
};

QTEST_GUILESS_MAIN(TestExternalLinks)
#include "tst_external_links.moc"
