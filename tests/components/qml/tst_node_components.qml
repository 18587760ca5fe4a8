import QtQuick
import QtTest
import Veyra

TestCase {
    name: "NodeComponents"
    width: 600
    height: 400
    visible: true
    when: windowShown

    Component { id: chipsComponent; FilterChipRow { width: 500 } }
    Component { id: tileComponent; NodeListTile { width: 500; name: "日本 东京 01"; iso: "JP"; loadText: "低负载 12%"; latencyMs: 85 } }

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

    function test_singleChipFillsTheRow() {
        const row = createTemporaryObject(chipsComponent, this, { labels: ["全部"], selectedIndex: 0 })
        waitForRendering(row)
        const chip = find(row, c => c.modelData === "全部")
        compare(chip.width, 500)
    }

    function test_chipsReportTheirIndexAndKeepNoSelection() {
        const row = createTemporaryObject(chipsComponent, this, { labels: ["全部", "亚洲", "欧洲"], selectedIndex: 7 })
        waitForRendering(row)
        const chips = ["全部", "亚洲", "欧洲"].map(l => find(row, c => c.modelData === l))
        verify(chips.every(c => !c.current)) // an index matching no chip selects none
        fuzzyCompare(chips[0].width, chips[2].width, 1)
        let picked = -1
        row.selected.connect(i => picked = i)
        mouseClick(chips[2])
        compare(picked, 2)
        compare(row.selectedIndex, 7)
    }

    function test_selectedTileHidesDivider() {
        const plain = createTemporaryObject(tileComponent, this, { showDivider: true })
        const picked = createTemporaryObject(tileComponent, this, { showDivider: true, selected: true, y: 120 })
        const divider = t => find(t, c => c.height === 1 && c.color !== undefined && Qt.colorEqual(c.color, "#173C3C50"))
        verify(divider(plain).visible)
        verify(!divider(picked).visible)
        let taps = 0
        plain.tapped.connect(() => ++taps)
        mouseClick(plain)
        compare(taps, 1)
    }
}
