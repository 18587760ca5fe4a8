import QtQuick
import QtTest
import Veyra

TestCase {
    name: "RoutePage"
    width: 400
    height: 300
    when: windowShown

    Component {
        id: pageComponent
        RoutePage {
            width: 400
            height: 300
        }
    }

    function findText(item, wanted) {
        if (item.text === wanted)
            return item
        for (let i = 0; i < item.children.length; ++i) {
            const found = findText(item.children[i], wanted)
            if (found)
                return found
        }
        return null
    }

    function test_brokenViewShowsStartupError() {
        ignoreWarning(/.*/)
        const page = createTemporaryObject(pageComponent, this, { source: Qt.resolvedUrl("BrokenView.qml") })
        verify(page)
        tryVerify(() => findText(page, "启动失败，请重启应用") !== null)
    }

    function test_workingViewShowsNoError() {
        const page = createTemporaryObject(pageComponent, this,
            { source: "qrc:/qt/qml/Veyra/components/PlaceholderPage.qml", pageProperties: { title: "订单" } })
        verify(page)
        tryVerify(() => findText(page, "订单") !== null)
        compare(findText(page, "启动失败，请重启应用"), null)
    }
}
