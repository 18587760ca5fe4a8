// Text from outside (panel, core, user) is shown as text: every Text or Label
// of the shipped views whose text is not a fixed literal sets PlainText, so
// that markup (`<b>`, `<img src=…>`) is neither styled nor fetched. A tooltip
// draws its text as rich text unless it brings its own plain content: the
// attached one takes literals only, a ToolTip element brings its contentItem.
// The same scan holds every control to the theme: a stock control (Button,
// CheckBox…) declares its own background and, where it has one, indicator, so
// that no grey square of the Basic style shows beside the themed ones.
#include <QDirIterator>
#include <algorithm>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

namespace {

const QString kModuleRoot = QStringLiteral(":/qt/qml/Veyra/");

// Index just past the block that opens at `open` (a '{'); strings are skipped.
qsizetype blockEnd(const QString &source, qsizetype open)
{
    int depth = 0;
    for (qsizetype i = open; i < source.size(); ++i) {
        const QChar c = source[i];
        if (c == u'"') {
            for (++i; i < source.size() && source[i] != u'"'; ++i) {
                if (source[i] == u'\\')
                    ++i;
            }
        } else if (c == u'{') {
            ++depth;
        } else if (c == u'}' && --depth == 0) {
            return i + 1;
        }
    }
    return source.size();
}

// The block's own lines: nested blocks, brackets and parentheses left out.
QString ownLevel(const QString &block)
{
    QString own;
    int depth = 0;
    for (qsizetype i = 0; i < block.size(); ++i) {
        const QChar c = block[i];
        if (c == u'"') {
            const qsizetype start = i;
            for (++i; i < block.size() && block[i] != u'"'; ++i) {
                if (block[i] == u'\\')
                    ++i;
            }
            if (depth == 0)
                own += block.mid(start, i - start + 1);
            continue;
        }
        if (c == u'{' || c == u'[' || c == u'(')
            ++depth;
        else if (c == u'}' || c == u']' || c == u')')
            --depth;
        else if (depth == 0)
            own += c;
    }
    return own;
}

// The line numbers of Text and Label elements that may show outside text as rich text.
QList<int> richTextElements(const QString &source)
{
    // Kept out of raw strings: moc does not read them.
    static const QRegularExpression element(QStringLiteral("(?<![\\w.])(Text|Label)\\s*\\{"));
    static const QRegularExpression literalText(QStringLiteral("(^|[;\\s])text:\\s*\"[^\"\\\\]*\"\\s*(;|\\n|$)"));
    static const QRegularExpression plainFormat(QStringLiteral("(^|[;\\s])textFormat:\\s*Text\\.PlainText\\s*(;|\\n|$)"));
    QList<int> lines;
    for (auto it = element.globalMatch(source); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        const qsizetype open = match.capturedEnd() - 1;
        const QString own = ownLevel(source.mid(open + 1, blockEnd(source, open) - open - 2));
        if (plainFormat.match(own).hasMatch() || literalText.match(own).hasMatch())
            continue;
        lines << int(source.left(match.capturedStart()).count(u'\n')) + 1;
    }
    return lines;
}

// The line numbers of tooltips that may show outside text as rich text: an
// attached tooltip bound to anything but a literal, a ToolTip element without
// a contentItem of its own (whose Text the rule above checks).
QList<int> richToolTips(const QString &source)
{
    static const QRegularExpression attached(QStringLiteral("ToolTip\\.text:\\s*+(?!\"[^\"\\\\]*\"\\s*(;|\\n|$))"));
    static const QRegularExpression element(QStringLiteral("(?<![\\w.])ToolTip\\s*\\{"));
    static const QRegularExpression ownContent(QStringLiteral("(^|[;\\s])contentItem:"));
    QList<int> lines;
    for (auto it = attached.globalMatch(source); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        lines << int(source.left(match.capturedStart()).count(u'\n')) + 1;
    }
    for (auto it = element.globalMatch(source); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        const qsizetype open = match.capturedEnd() - 1;
        const QString own = ownLevel(source.mid(open + 1, blockEnd(source, open) - open - 2));
        if (!ownContent.match(own).hasMatch())
            lines << int(source.left(match.capturedStart()).count(u'\n')) + 1;
    }
    std::sort(lines.begin(), lines.end());
    return lines;
}

// The line numbers of stock controls that leave a part to the style.
QList<int> stockControls(const QString &source)
{
    static const QRegularExpression element(QStringLiteral(
        "(?<![\\w.])(Button|ToolButton|RoundButton|CheckBox|RadioButton|Switch|ComboBox|ItemDelegate|TextField|TextArea|SpinBox)\\s*\\{"));
    static const QRegularExpression background(QStringLiteral("(^|[;\\s])background:"));
    static const QRegularExpression indicator(QStringLiteral("(^|[;\\s])indicator:"));
    QList<int> lines;
    for (auto it = element.globalMatch(source); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        const qsizetype open = match.capturedEnd() - 1;
        const QString own = ownLevel(source.mid(open + 1, blockEnd(source, open) - open - 2));
        const QString type = match.captured(1);
        const bool needsIndicator = type == QLatin1String("CheckBox") || type == QLatin1String("RadioButton")
            || type == QLatin1String("Switch") || type == QLatin1String("ComboBox");
        if (!background.match(own).hasMatch() || (needsIndicator && !indicator.match(own).hasMatch()))
            lines << int(source.left(match.capturedStart()).count(u'\n')) + 1;
    }
    return lines;
}

// The line numbers of gaps (spacing, margins, padding) between 4 and 24
// written as numbers instead of the theme's spacing scale.
QList<int> offScaleGaps(const QString &source)
{
    static const QRegularExpression gap(QStringLiteral(
        "^\\s*(spacing|rowSpacing|columnSpacing|(anchors|Layout)\\.(margins|leftMargin|rightMargin|topMargin|bottomMargin)"
        "|padding|leftPadding|rightPadding|topPadding|bottomPadding|horizontalPadding|verticalPadding):\\s*([0-9]+)\\s*$"),
        QRegularExpression::MultilineOption);
    QList<int> lines;
    for (auto it = gap.globalMatch(source); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        const int value = match.captured(4).toInt();
        if (value >= 4 && value <= 24)
            lines << int(source.left(match.capturedStart()).count(u'\n')) + 1;
    }
    return lines;
}

} // namespace

class TestPlainText : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The scanner itself, on small cases.
    void scannerFindsWhatItShould_data()
    {
        QTest::addColumn<QString>("qml");
        QTest::addColumn<int>("found");
        QTest::newRow("bound text") << "Text { text: model.subject }" << 1;
        QTest::newRow("plain") << "Text { textFormat: Text.PlainText; text: model.subject }" << 0;
        QTest::newRow("literal") << "Text {\n    text: \"我的\"\n    color: \"red\"\n}" << 0;
        QTest::newRow("literal joined with data") << "Text { text: \"ID: \" + uuid }" << 1;
        QTest::newRow("text set from outside") << "Text {\n    id: label\n}" << 1;
        QTest::newRow("format of a nested text only") << "Text { text: a; Text { textFormat: Text.PlainText; text: b } }" << 1;
        QTest::newRow("label") << "Label { text: name }" << 1;
        QTest::newRow("not an element") << "Item { property Text t; RichText { text: x } }" << 0;
        QTest::newRow("styled text") << "Text { textFormat: Text.StyledText; text: model.subject }" << 1;
        QTest::newRow("auto text") << "Text { textFormat: Text.AutoText; text: model.subject }" << 1;
        QTest::newRow("rich text") << "Label { textFormat: Text.RichText; text: name }" << 1;
        QTest::newRow("plain in a nested block only")
            << "Text { text: a; font { family: \"x\" } Text { textFormat: Text.PlainText } }" << 1;
        QTest::newRow("tooltip with a literal") << "Button { ToolTip.text: \"刷新节点\"; ToolTip.visible: hovered }" << 0;
        QTest::newRow("tooltip bound to outside text") << "Text {\n textFormat: Text.PlainText\n ToolTip.text: fullText\n}" << 1;
        QTest::newRow("tooltip joined with outside text") << "Item { ToolTip.text: \"错误：\" + error }" << 1;
        QTest::newRow("tooltip element, stock content") << "Item { ToolTip { text: error } }" << 1;
        QTest::newRow("tooltip element, plain content")
            << "ToolTip { id: t; contentItem: Text { textFormat: Text.PlainText; text: t.text } }" << 0;
        QTest::newRow("tooltip element, rich content")
            << "ToolTip { id: t; contentItem: Text { text: t.text } }" << 1;
    }

    void scannerFindsWhatItShould()
    {
        QFETCH(QString, qml);
        QFETCH(int, found);
        QCOMPARE(richTextElements(qml).size() + richToolTips(qml).size(), found);
    }

    void controlScannerFindsWhatItShould_data()
    {
        QTest::addColumn<QString>("qml");
        QTest::addColumn<int>("found");
        QTest::newRow("stock button") << "Button { text: \"x\" }" << 1;
        QTest::newRow("own background") << "ToolButton { background: Rectangle {} }" << 0;
        QTest::newRow("background of a nested item only") << "Button { Item { background: null } }" << 1;
        QTest::newRow("check box without indicator") << "CheckBox { background: null }" << 1;
        QTest::newRow("check box drawn") << "CheckBox { background: null; indicator: Rectangle {} }" << 0;
        QTest::newRow("not a control") << "AppCheckBox { text: \"x\" }" << 0;
        QTest::newRow("gap as a number") << "Row {\n    spacing: 10\n}" << 1;
        QTest::newRow("gap from the scale") << "Row {\n    spacing: Theme.spaceM\n}" << 0;
        QTest::newRow("hairline") << "Item {\n    anchors.margins: 1\n}" << 0;
    }

    void controlScannerFindsWhatItShould()
    {
        QFETCH(QString, qml);
        QFETCH(int, found);
        QCOMPARE(stockControls(qml).size() + offScaleGaps(qml).size(), found);
    }

    // Every choice shows its selection the one way: the theme's selected fill and edge.
    void choicesShareOneSelectedStyle_data()
    {
        QTest::addColumn<QString>("file");
        for (const char *name : {"components/NodeListTile.qml", "components/PlanCard.qml", "components/PillToggle.qml",
                                 "components/FilterChipRow.qml", "screens/windows/DesktopNodeRow.qml",
                                 "screens/windows/SidebarItem.qml"})
            QTest::newRow(name) << kModuleRoot + QString::fromLatin1(name);
    }

    void choicesShareOneSelectedStyle()
    {
        QFETCH(QString, file);
        QFile qml(file);
        QVERIFY(qml.open(QIODevice::ReadOnly));
        const QString source = QString::fromUtf8(qml.readAll());
        QVERIFY(source.contains(QLatin1String("Theme.selectedFill")));
        QVERIFY(source.contains(QLatin1String("Theme.selectedEdge")));
    }

    void everyViewShowsOutsideTextPlain_data()
    {
        QTest::addColumn<QString>("file");
        QDirIterator files(kModuleRoot, {QStringLiteral("*.qml")}, QDir::Files, QDirIterator::Subdirectories);
        int count = 0;
        while (files.hasNext()) {
            const QString path = files.next();
            const QString name = path.mid(kModuleRoot.size());
            QTest::newRow(qPrintable(name)) << path;
            ++count;
        }
        QVERIFY2(count > 50, "the module's views were not found");
    }

    void everyViewShowsOutsideTextPlain()
    {
        QFETCH(QString, file);
        QFile qml(file);
        QVERIFY(qml.open(QIODevice::ReadOnly));
        const QString source = QString::fromUtf8(qml.readAll());
        const QList<int> lines = richTextElements(source) + richToolTips(source);
        QStringList where;
        for (const int line : lines)
            where << QString::number(line);
        QVERIFY2(lines.isEmpty(), qPrintable(QStringLiteral("rich text possible at line ") + where.join(QStringLiteral(", "))));
        QStringList stock;
        for (const int line : stockControls(source))
            stock << QString::number(line);
        QVERIFY2(stock.isEmpty(), qPrintable(QStringLiteral("a stock-drawn control at line ") + stock.join(QStringLiteral(", "))));
        QStringList gaps;
        for (const int line : offScaleGaps(source))
            gaps << QString::number(line);
        QVERIFY2(gaps.isEmpty(), qPrintable(QStringLiteral("a gap off the spacing scale at line ") + gaps.join(QStringLiteral(", "))));
    }
};

QTEST_GUILESS_MAIN(TestPlainText)
#include "tst_plain_text.moc"
