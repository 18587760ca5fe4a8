import QtQuick
import QtTest
import Veyra

TestCase {
    name: "AsyncView"
    width: 400
    height: 400
    when: windowShown
    visible: true

    Component {
        id: viewComponent
        AsyncView {
            width: 400
            minHeight: 200
            emptyText: "暂无数据"
            content: Text { objectName: "valueText"; text: "loaded" }
        }
    }

    function find(item, predicate) {
        if (predicate(item))
            return item
        for (let i = 0; i < item.children.length; ++i) {
            const found = find(item.children[i], predicate)
            if (found)
                return found
        }
        return null
    }
    function visibleText(item, text) {
        const t = find(item, c => c.text === text)
        return t !== null && t.visible && (!t.parent || t.parent.visible)
    }

    function test_modes_data() {
        return [
            { tag: "nothing yet: loading", hasValue: false, hasError: false, isEmpty: null, mode: "loading" },
            { tag: "error without value", hasValue: false, hasError: true, isEmpty: null, mode: "error" },
            { tag: "value wins over error", hasValue: true, hasError: true, isEmpty: null, mode: "value" },
            { tag: "no test never empty", hasValue: true, hasError: false, isEmpty: null, mode: "value" },
            { tag: "empty when the test says so", hasValue: true, hasError: false, isEmpty: true, mode: "empty" },
            { tag: "non-empty value", hasValue: true, hasError: false, isEmpty: false, mode: "value" },
        ]
    }

    function test_modes(data) {
        const view = createTemporaryObject(viewComponent, this,
            { hasValue: data.hasValue, hasError: data.hasError, isEmpty: data.isEmpty })
        compare(view.mode, data.mode)
        compare(find(view, c => c.objectName === "valueText") !== null, data.mode === "value")
        compare(visibleText(view, "暂无数据"), data.mode === "empty")
        verify(view.height >= (data.mode === "value" ? 0 : 200))
    }

    function test_errorTextAndRetryOncePerPress() {
        const view = createTemporaryObject(viewComponent, this,
            { hasError: true, errorText: "登录已过期，请重新登录" })
        verify(visibleText(view, "登录已过期，请重新登录"))
        const retry = find(view, c => c.label === "重试")
        verify(retry)
        let retries = 0
        view.retry.connect(() => ++retries)
        mouseClick(retry)
        compare(retries, 1)
        mouseClick(retry)
        compare(retries, 2)
    }
}
