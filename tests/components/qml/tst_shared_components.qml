import QtQuick
import QtTest
import Veyra

TestCase {
    name: "SharedComponents"
    width: 600
    height: 500
    when: windowShown
    visible: true

    Component { id: primaryComponent; PrimaryButton { width: 300; label: "登录" } }
    Component { id: noticeComponent; UpdateNotice { width: 600; height: 100 } }
    Component { id: scaffoldComponent; SubScaffold { width: 600; height: 400; title: "我的订单" } }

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
    function shown(item) {
        for (let i = item; i; i = i.parent)
            if (!i.visible)
                return false
        return true
    }

    function test_primaryButtonWithoutActionIgnoresPresses() {
        const active = createTemporaryObject(primaryComponent, this)
        const inert = createTemporaryObject(primaryComponent, this, { actionable: false, y: 100 })
        let taps = 0
        active.tapped.connect(() => ++taps)
        inert.tapped.connect(() => ++taps)
        mouseClick(active)
        compare(taps, 1)
        mouseClick(inert)
        compare(taps, 1)
        compare(inert.opacity, active.opacity) // looks the same
    }

    function test_updateNoticeShowsOnlyWhatItHas() {
        const bare = createTemporaryObject(noticeComponent, this)
        verify(shown(find(bare, c => c.text === "目前客户端需要更新了")))
        verify(!shown(find(bare, c => c.text === "立即更新")))
        compare(find(bare, c => c.text !== undefined && String(c.text).startsWith("最新版本") && shown(c)), null)

        const full = createTemporaryObject(noticeComponent, this, { version: "1.2.0", downloadUrl: "https://example.com/x" })
        verify(shown(find(full, c => c.text === "最新版本 1.2.0")))
        verify(shown(find(full, c => c.text === "立即更新")))
        let closed = 0
        full.close.connect(() => ++closed)
        mouseClick(find(full, c => c.Accessible.name === "关闭" && c.text !== undefined))
        compare(closed, 1)
    }

    function test_embeddedScaffoldHasNoBackControl() {
        const pushed = createTemporaryObject(scaffoldComponent, this)
        const embedded = createTemporaryObject(scaffoldComponent, this, { embedded: true })
        const isBack = c => c.Accessible !== undefined && c.Accessible.name === "返回"
        verify(shown(find(pushed, isBack)))
        const back = find(embedded, isBack)
        verify(back === null || !shown(back))
    }
}
