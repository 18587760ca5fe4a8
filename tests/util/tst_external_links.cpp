#include "util/external_links.h"

#include <QTest>

class TestExternalLinks : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Links come from the panel; only web pages may be handed to the system.
    void onlyWebUrlsAreOpened_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("opened");
        QTest::newRow("https") << "https://download.example.com/veyra.exe" << true;
        QTest::newRow("http, padded") << "  http://example.com/x " << true;
        QTest::newRow("upper-case scheme") << "HTTPS://example.com" << true;
        QTest::newRow("local file") << "file:///C:/Windows/System32/calc.exe" << false;
        QTest::newRow("other handler") << "ms-settings:network" << false;
        QTest::newRow("javascript") << "javascript:alert(1)" << false;
        QTest::newRow("no host") << "https://" << false;
        QTest::newRow("not a URL") << "下载地址" << false;
        QTest::newRow("empty") << "" << false;
    }
    void onlyWebUrlsAreOpened()
    {
        QFETCH(QString, url);
        QFETCH(bool, opened);
        QCOMPARE(ExternalLinks::isWebUrl(url), opened);
        if (!opened)
            QVERIFY(!ExternalLinks::openWebUrl(url));
    }
};

QTEST_GUILESS_MAIN(TestExternalLinks)
#include "tst_external_links.moc"
