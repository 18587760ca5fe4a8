import QtQuick
import QtTest
import Veyra

TestCase {
    name: "PlanComponents"
    width: 640
    height: 480
    visible: true
    when: windowShown

    Component {
        id: cardComponent
        PlanCard {
            width: 520
            name: "标准版"
            subtitle: "流量 100 GB / 周期"
            features: ["100 GB 流量", "高速节点"]
        }
    }
    Component { id: toggleComponent; PillToggle { width: 480 } }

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
    function named(item, name) { return find(item, c => c.objectName === name) }

    function test_unavailableCycleShowsADashInGrey() {
        const card = createTemporaryObject(cardComponent, this, { available: false, priceText: "—", priceSuffix: "" })
        waitForRendering(card)
        const price = named(card, "priceText")
        compare(price.text, "—")
        verify(Qt.colorEqual(price.color, Theme.faintText)) // a grey that reads (4.5:1) on the card
        verify(named(card, "planUnavailableNote").visible)
        verify(named(card, "planRadio").opacity < 1)
        verify(!named(card, "priceSuffix").visible)
        let taps = 0
        card.tapped.connect(() => ++taps)
        mouseClick(card, 40, 40)
        compare(taps, 1) // still selectable
    }

    function test_suffixOnlyWhenOfferedAndNotEmpty() {
        const monthly = createTemporaryObject(cardComponent, this, { available: true, priceText: "¥15.00", priceSuffix: "/月" })
        verify(named(monthly, "priceSuffix").visible)
        const once = createTemporaryObject(cardComponent, this, { available: true, priceText: "¥49.90", priceSuffix: "" })
        verify(!named(once, "priceSuffix").visible)
        verify(!Qt.colorEqual(named(once, "priceText").color, "#9A9AA0"))
    }

    function test_recommendedCardHasARibbonAndALowerPrice() {
        const plain = createTemporaryObject(cardComponent, this, { available: true, priceText: "¥9.90" })
        const recommended = createTemporaryObject(cardComponent, this, { available: true, priceText: "¥9.90", recommended: true, y: 200 })
        waitForRendering(recommended)
        verify(!named(plain, "planRibbon").parent.visible)
        const ribbon = named(recommended, "planRibbon")
        verify(ribbon.parent.visible)
        compare(ribbon.text, "推荐")
        compare(named(recommended, "priceBlock").y - named(plain, "priceBlock").y, 18)
    }

    function test_cardReactsToTheKeyboard() {
        const card = createTemporaryObject(cardComponent, this, { available: true, priceText: "¥9.90" })
        let taps = 0
        card.tapped.connect(() => ++taps)
        card.forceActiveFocus()
        keyClick(Qt.Key_Space)
        compare(taps, 1)
    }

    function test_toggleWithoutMatchSelectsNothing() {
        const toggle = createTemporaryObject(toggleComponent, this, { labels: ["月付", "年付"], selectedIndex: 5 })
        waitForRendering(toggle)
        const options = [0, 1].map(i => find(toggle, c => c.objectName === "pillOption" && c.index === i))
        verify(options.every(o => !o.current))
        let chosen = -1
        toggle.chosen.connect(i => chosen = i)
        mouseClick(options[1])
        compare(chosen, 1)
        compare(toggle.selectedIndex, 5) // the owner decides
    }

    function test_singleOptionFillsTheToggle() {
        const toggle = createTemporaryObject(toggleComponent, this, { labels: ["一次性"], selectedIndex: 0 })
        waitForRendering(toggle)
        const option = find(toggle, c => c.objectName === "pillOption")
        verify(option.current)
        compare(option.width, toggle.width - 8)
    }

    function test_badgeFollowsTheOption() {
        const toggle = createTemporaryObject(toggleComponent, this, { labels: ["月付", "年付"], selectedIndex: 1, badges: { 1: "省20%" } })
        waitForRendering(toggle)
        const yearly = find(toggle, c => c.objectName === "pillOption" && c.index === 1)
        const monthly = find(toggle, c => c.objectName === "pillOption" && c.index === 0)
        compare(yearly.badge, "省20%")
        compare(monthly.badge, "")
    }

    // At 400 wide (364 for the switch) every cycle keeps its whole label in
    // its own option: the row scrolls instead of squeezing, and no two
    // options overlap.
    function test_manyCyclesScrollWithoutOverlap_data() {
        return [
            { tag: "all cycles at 364", width: 364, labels: ["月付", "季付", "半年付", "年付", "两年付", "三年付", "一次性", "重置包"] },
            { tag: "all cycles at 300", width: 300, labels: ["月付", "季付", "半年付", "年付", "两年付", "三年付", "一次性", "重置包"] },
            { tag: "two cycles share", width: 364, labels: ["月付", "年付"] }
        ]
    }
    function test_manyCyclesScrollWithoutOverlap(data) {
        const toggle = createTemporaryObject(toggleComponent, this, { width: data.width, labels: data.labels, selectedIndex: data.labels.length - 2 })
        waitForRendering(toggle)
        const options = data.labels.map((_, i) => find(toggle, c => c.objectName === "pillOption" && c.index === i))
        for (let i = 0; i < options.length; ++i) {
            const option = options[i]
            const label = find(option, c => c.text === data.labels[i] && c.font !== undefined)
            verify(label, "label " + data.labels[i])
            // The whole label with at least 12 of room on each side.
            verify(label.implicitWidth + 24 <= option.width, data.labels[i] + " in " + option.width)
            if (i > 0)
                verify(options[i - 1].x + options[i - 1].width <= option.x + 0.5, "option " + i + " overlaps")
        }
        const strip = named(toggle, "pillStrip")
        if (data.labels.length > 2) {
            verify(toggle.scrolls)
            verify(strip.contentWidth > strip.width)
            // The selected option was brought into view.
            const selected = options[data.labels.length - 2]
            tryVerify(() => selected.x >= strip.contentX - 0.5 && selected.x + selected.width <= strip.contentX + strip.width + 0.5)
        } else {
            verify(!toggle.scrolls)
            compare(options[0].width, options[1].width)
        }
    }
}
