// The account views load without QML warnings and bind to their controllers:
// the edge cases a user sees first (empty list, no code, unlimited traffic,
// closed ticket) over fixed answers, no panel.
#include "api/invite_repository.h"
#include "api/ticket_repository.h"
#include "api/user_repository.h"
#include "app/app_scope.h"
#include "app/message_bar.h"
#include "app/router.h"
#include "components/shadow_image_provider.h"
#include "state/app_state.h"

#include "account_fixture.h"
#include "run_sync.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QAccessible>
#include <QTest>

using namespace AccountFixture;

namespace {

// Filled by collectWarnings, emptied by init() before a test and checked by cleanup() after it, so
// a warning counts against the test that caused it.
QStringList s_warnings;
// The handler that was active before this suite. initTestCase() stores it, collectWarnings()
// passes messages on to it and cleanupTestCase() puts it back.
QtMessageHandler s_previous = nullptr;

// A message handler has to be a plain function, so it works on the two file-level variables
// instead of on members of the test class.
void collectWarnings(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // Warnings, criticals and fatals are kept. That includes the qWarning() in show(), so a
    // component that fails to load leaves its error text here too.
    if (type != QtDebugMsg && type != QtInfoMsg)
        s_warnings << message;
    // Passing the message on keeps it in the test output. The pointer is still null between the
    // moment the handler is installed and the assignment of its return value in initTestCase().
    if (s_previous)
        s_previous(type, context, message);
}

// Answers both fetches from its public fields without suspending, so the result is ready as soon
// as the call returns. It hands out copies, so a test can change the fields later without touching
// what a view already holds.
class FixedTickets : public TicketRepository
{
public:
    using TicketRepository::TicketRepository;
    // Shared by all tests of the class and not reset between them, so a test that depends on the
    // list sets it before show().
    std::vector<TicketItem> list;
    TicketItem detail;
    QCoro::Task<std::vector<TicketItem>> fetchTickets() override { co_return std::vector<TicketItem>(list); }
    // The id is ignored: whatever ticketId a screen is given, it receives detail. Tests keep the
    // two ids equal by hand.
    QCoro::Task<TicketItem> fetchTicketDetail(qint64) override { co_return TicketItem(detail); }
};

class FixedInvites : public InviteRepository
{
public:
    using InviteRepository::InviteRepository;
    InviteData invite;
    AgentStats stats;
    QCoro::Task<InviteData> fetchInvite() override { co_return InviteData(invite); }
    QCoro::Task<AgentStats> fetchAgentStats() override { co_return AgentStats(stats); }
};

class FixedUsers : public UserRepository
{
public:
    using UserRepository::UserRepository;
    QCoro::Task<UserProfile> fetchProfile() override
    {
        // 1536 used bytes are 1.5 KB (1536 / 1024), and a transfer_enable of 0 means unlimited.
        // profileWithUnlimitedTraffic() expects both texts, and takes the display name "ann" from
        // the part of the email before the @.
        const nlohmann::ordered_json subscribe = {
            {"email", "ann@mail.example"}, {"uuid", "9d3e-uuid"}, {"u", 1536}, {"transfer_enable", 0}};
        co_return UserProfile::fromSubscribeAndInfo(subscribe);
    }
};

TicketItem ticket(qint64 id, int status)
{
    TicketItem item;
    item.id = id;
    item.subject = QStringLiteral("工单 %1").arg(id);
    item.status = status;
    // The two messages differ in their flag, and the second has no time, so the detail screen has
    // to show an entry without a timestamp and still raise no warning.
    item.messages = {{QStringLiteral("你好"), true, 1741348800}, {QStringLiteral("已处理"), false, std::nullopt}};
    return item;
}

// Visible items by name through the item tree (delegates and loaded content
// have no QObject parent chain to the root).
QList<QQuickItem *> visibleNamed(QQuickItem *root, const QString &name)
{
    QList<QQuickItem *> found;
    // Used as a stack: takeLast() walks depth first and visits later siblings before earlier ones.
    // The result is therefore not in screen order, and a caller that needs rows from top to bottom
    // has to sort them.
    QList<QQuickItem *> pending{root};
    while (!pending.isEmpty()) {
        QQuickItem *item = pending.takeLast();
        // Skips the whole subtree, since the children of a hidden item are never queued. Visible
        // here is the item's flag: an item scrolled out of view or fully transparent is still
        // found.
        if (!item->isVisible())
            continue;
        if (item->objectName() == name)
            found << item;
        // The children of a match are searched as well, so a nested item of the same name would be
        // counted separately.
        pending << item->childItems();
    }
    return found;
}

} // namespace

// One state, router, engine and window serve all tests; the screen alone is rebuilt. The members
// are declared in order of dependence, because destruction runs backwards: the state goes before
// the repositories whose addresses it was given, and those go before the session whose api they
// were built on.
class TestAccountViews : public QObject
{
    Q_OBJECT

    Session m_session{QString()};
    FixedTickets m_tickets{m_session.api};
    FixedInvites m_invites{m_session.api};
    FixedUsers m_users{m_session.api};
    std::unique_ptr<AppState> m_state;
    Router m_router{nullptr};

    // Engine, window and root stand in this order so that, even without cleanupTestCase(), the
    // screen is destroyed before the window it sits in and the engine that created it.
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QQuickWindow> m_window;
    std::unique_ptr<QQuickItem> m_root;

    // Creates a screen from the QML module, places it in the window and lets it settle. The result
    // is null if the file fails to load or its root is no QQuickItem. m_root owns the item, so the
    // pointer holds until the next show() or cleanup().
    QQuickItem *show(const QString &file, const QVariantMap &properties = {})
    {
        // The old screen goes first, so two screens never stand in the window together and a
        // failed load leaves m_root null instead of pointing at the previous screen.
        m_root.reset();
        QQmlComponent component(m_engine.get(), QUrl(QStringLiteral("qrc:/qt/qml/Veyra/") + file));
        // The properties are set before creation completes, so bindings and completion handlers
        // already see values such as ticketId or embedded.
        m_root.reset(qobject_cast<QQuickItem *>(component.createWithInitialProperties(properties)));
        if (!m_root) {
            qWarning().noquote() << component.errorString();
            return nullptr;
        }
        // This sets the visual parent; ownership stays with m_root. Without a parent in the window
        // the item would not be rendered and could get neither focus nor key and mouse events.
        m_root->setParentItem(m_window->contentItem());
        // No layout sizes the root here. A list view left at height zero would create few or no
        // delegates, and the row checks would find nothing.
        m_root->setSize(m_window->size());
        // Loaded data, content built from it and the layout can each need another turn of the
        // event loop, so five rounds of at least 20 ms are given, about 100 ms in all.
        for (int round = 0; round < 5; ++round) {
            QCoreApplication::processEvents();
            QTest::qWait(20);
        }
        return m_root.get();
    }

    // Null means no match or more than one, so a non-null result also proves that the name is
    // unique on the screen. The tree is searched anew on each call; after a change of state, ask
    // again instead of keeping an old pointer.
    QQuickItem *one(const QString &name) const
    {
        const QList<QQuickItem *> found = visibleNamed(m_root.get(), name);
        return found.size() == 1 ? found.first() : nullptr;
    }

private Q_SLOTS:
    void initTestCase()
    {
        AppServices services;
        services.ticketRepository = &m_tickets;
        services.inviteRepository = &m_invites;
        services.userRepository = &m_users;
        m_state = std::make_unique<AppState>(services);
        // show() passes no state or router to a view. Both are provided globally, so this has to
        // happen before the first component is created.
        AppScope::provide(m_state.get());
        Router::provide(&m_router);
        m_router.pushAndClear(QStringLiteral("/main"));

        m_engine = std::make_unique<QQmlEngine>();
        m_engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
        // The engine takes ownership of the provider. Without it, images requested under this id
        // would fail with a warning, and cleanup() would fail the test.
        m_engine->addImageProvider(ShadowImageProvider::kId, new ShadowImageProvider);
        m_window = std::make_unique<QQuickWindow>();
        m_window->resize(880, 900);
        m_window->show();
        // Installed last, so messages from creating the engine and the window are not collected.
        s_previous = qInstallMessageHandler(collectWarnings);
    }

    void init() { s_warnings.clear(); }

    void cleanup()
    {
        // Destroying the screen before the check means that warnings from bindings that break
        // during teardown are counted as well.
        m_root.reset();
        QVERIFY2(s_warnings.isEmpty(), qPrintable(s_warnings.join(u'\n')));
    }

    void cleanupTestCase()
    {
        // The reverse of the setup: the handler is restored, then screen, window and engine go,
        // and the global pointers are cleared last so that no living QML object sees them become
        // null.
        qInstallMessageHandler(s_previous);
        m_root.reset();
        m_window.reset();
        m_engine.reset();
        AppScope::provide(nullptr);
        Router::provide(nullptr);
    }

    void emptyTicketList()
    {
        m_tickets.list.clear();
        QVERIFY(show(QStringLiteral("screens/sub/TicketScreen.qml"), {{QStringLiteral("embedded"), true}}));
        QQuickItem *list = one(QStringLiteral("ticketList"));
        QVERIFY(list);
        // The mode tells an empty answer apart from a list that failed or is still loading, which
        // could also show no rows.
        QCOMPARE(list->property("mode").toString(), QStringLiteral("empty"));
        QVERIFY(one(QStringLiteral("newTicketButton")));
    }

    // Each row shows its subject as the panel sent it (markup stays text) and
    // the status label in its list colour.
    void ticketRows()
    {
        // Ids 1 to 4 carry the statuses 0, 2, 1 and 7. 7 is a value without a label of its own: it
        // has to appear as 未知 in the warning colour, not as a blank badge.
        m_tickets.list = {ticket(1, 0), ticket(2, 2), ticket(3, 1), ticket(4, 7)};
        m_tickets.list[0].subject = QStringLiteral("<b>x</b>");
        // An item that interpreted markup would try to load the picture instead of showing the
        // tag. The width check below would catch that, as it would the single bold x.
        m_tickets.list[1].subject = QStringLiteral("<img src=\"http://127.0.0.1:9/track.png\">");
        QVERIFY(show(QStringLiteral("screens/sub/TicketScreen.qml")));
        const QList<QQuickItem *> rows = visibleNamed(m_root.get(), QStringLiteral("ticketRow"));
        QCOMPARE(rows.size(), 4);

        // The expected colours are read from the engine's live Theme singleton, so the test does
        // not repeat colour values and follows changes to the theme.
        QObject *theme = m_engine->singletonInstance<QObject *>(qmlTypeId("Veyra", 1, 0, "Theme"));
        const QColor themeAccent = theme->property("accent").value<QColor>();
        // Waiting in the readable amber, closed in the neutral grey of the variant.
        const QColor warning = theme->property("warning").value<QColor>();
        const QColor neutral = theme->property("neutral").value<QColor>();
        struct Expected { QString subject; QString label; QColor colour; };
        const QList<Expected> expected{
            {QStringLiteral("<b>x</b>"), QStringLiteral("处理中"), warning},
            {QStringLiteral("<img src=\"http://127.0.0.1:9/track.png\">"), QStringLiteral("已回复"), themeAccent},
            {QStringLiteral("工单 3"), QStringLiteral("已关闭"), neutral},
            {QStringLiteral("工单 4"), QStringLiteral("未知"), warning},
        };
        // The search order is not the screen order, so the rows are sorted by their y in the
        // scene; after that, index i matches expected[i].
        QList<QQuickItem *> ordered = rows;
        std::sort(ordered.begin(), ordered.end(), [](QQuickItem *a, QQuickItem *b) {
            return a->mapToScene({}).y() < b->mapToScene({}).y();
        });
        for (int i = 0; i < ordered.size(); ++i) {
            // value(0) gives null for an empty list, so an absent item fails the QVERIFY below
            // instead of reading out of range.
            QQuickItem *subject = visibleNamed(ordered[i], QStringLiteral("ticketSubject")).value(0);
            QQuickItem *badge = visibleNamed(ordered[i], QStringLiteral("ticketStatus")).value(0);
            QVERIFY(subject && badge);
            QCOMPARE(subject->property("textFormat").toInt(), int(Qt::PlainText));
            QCOMPARE(subject->property("text").toString(), expected[i].subject);
            // Laid out as the literal text: as wide as its characters, not an image or one bold letter.
            QVERIFY2(subject->property("implicitWidth").toReal() > 40, qPrintable(expected[i].subject));
            QCOMPARE(badge->property("shownLabel").toString(), expected[i].label);
            QCOMPARE(badge->property("shownColor").value<QColor>(), expected[i].colour);
        }
    }

    void closedTicketHidesTheReply()
    {
        // Status 1 is closed. The detail item is checked first, so the absence of the reply field
        // and the close button cannot come from a screen that never loaded.
        m_tickets.detail = ticket(3, 1);
        QVERIFY(show(QStringLiteral("screens/sub/TicketDetailScreen.qml"), {{QStringLiteral("ticketId"), 3}}));
        QVERIFY(one(QStringLiteral("ticketDetail")));
        QVERIFY(!one(QStringLiteral("replyField")));
        QVERIFY(!one(QStringLiteral("closeTicketButton")));
    }

    void answeredTicketCanBeAnswered()
    {
        // Status 2 is answered, which still leaves the ticket open: it can be replied to and
        // closed.
        m_tickets.detail = ticket(2, 2);
        QVERIFY(show(QStringLiteral("screens/sub/TicketDetailScreen.qml"), {{QStringLiteral("ticketId"), 2}}));
        QVERIFY(one(QStringLiteral("replyField")));
        QCOMPARE(one(QStringLiteral("sendReplyButton"))->property("label").toString(), QStringLiteral("发送回复"));
        QCOMPARE(one(QStringLiteral("closeTicketButton"))->property("label").toString(), QStringLiteral("关闭工单"));
    }

    void subjectStopsAtEightyCharacters()
    {
        QVERIFY(show(QStringLiteral("screens/sub/TicketCreateScreen.qml")));
        QQuickItem *subject = one(QStringLiteral("subjectField"));
        QVERIFY(subject);
        // Key events sent to the window go to the item with active focus, so without this the
        // typed letters would not reach the field.
        subject->forceActiveFocus();
        // 81 key presses against a limit of 80. Typing, unlike setting the text property, goes
        // through the limit the field puts on input, and the last letter has to be dropped.
        for (int typed = 0; typed < 81; ++typed)
            QTest::keyClick(m_window.get(), 'a');
        QCOMPARE(subject->property("text").toString().size(), 80);
    }

    void inviteWithoutCode()
    {
        m_invites.invite = InviteData(); // no code, application required, not under review
        QVERIFY(show(QStringLiteral("screens/sub/InviteScreen.qml"), {{QStringLiteral("embedded"), true}}));
        QQuickItem *code = one(QStringLiteral("inviteCodeText"));
        QVERIFY(code);
        QCOMPARE(code->property("text").toString(), QStringLiteral("尚未生成"));
        QVERIFY(!one(QStringLiteral("copyCodeButton")));
    }

    // Level 0: no statistics and no balance, the application offered instead.
    void agentWithoutLevel()
    {
        // The default stats stand for level 0. The figures set next are not zero, so the checks
        // prove that the level hides the grid and the balance, and not that there was nothing to
        // show.
        m_invites.stats = AgentStats();
        m_invites.stats.todayInvites = 7; // figures the panel may send anyway stay hidden
        m_invites.stats.agentCommissionBalance = 1234;
        QVERIFY(show(QStringLiteral("screens/sub/AgentScreen.qml")));
        QQuickItem *body = one(QStringLiteral("agentBody"));
        QVERIFY(body);
        // The page counts as loaded, so the absent parts below are a choice of the screen and not
        // the result of an error.
        QCOMPARE(body->property("mode").toString(), QStringLiteral("value"));
        QCOMPARE(one(QStringLiteral("agentHeader"))->property("subtitle").toString(), QStringLiteral("推广赚取佣金，邀请会员注册订阅"));
        QVERIFY(!one(QStringLiteral("agentStatsGrid")));
        QVERIFY(!one(QStringLiteral("agentBalance")));
        QQuickItem *apply = one(QStringLiteral("agentApplyButton"));
        QVERIFY(apply);
        QCOMPARE(apply->property("label").toString(), QStringLiteral("申请成为代理（提交工单）"));
        QVERIFY(!one(QStringLiteral("agentInviteButton")));
    }

    void profileWithUnlimitedTraffic()
    {
        // Waits until the profile is in the state before the screen is built. The state is shared,
        // so the profile stays loaded for the tests that follow.
        runSync(m_state->loadProfile());
        QVERIFY(show(QStringLiteral("screens/ProfileScreen.qml")));
        QQuickItem *name = one(QStringLiteral("profileDisplayName"));
        QVERIFY(name);
        QCOMPARE(name->property("text").toString(), QStringLiteral("ann"));
        QCOMPARE(one(QStringLiteral("usedText"))->property("text").toString(), QStringLiteral("1.5 KB"));
        QCOMPARE(one(QStringLiteral("totalText"))->property("text").toString(), QStringLiteral(" / 无限"));
        QVERIFY(one(QStringLiteral("logoutButton")));
        QVERIFY(!one(QStringLiteral("adBanner"))->property("activeFocusOnTab").toBool()); // no ad link: inert
    }

    void autoReconnectSwitchFlipsTheSetting()
    {
        QVERIFY(show(QStringLiteral("screens/ProfileScreen.qml")));
        QQuickItem *toggle = one(QStringLiteral("autoReconnectSwitch"));
        QVERIFY(toggle);
        // The accessible interface shows what a screen reader gets. Its checked state is compared
        // next to the setting itself, so a switch that no longer follows the state is noticed.
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(toggle);
        QVERIFY(accessible);
        QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("自动重连"));
        QCOMPARE(accessible->role(), QAccessible::CheckBox);
        QVERIFY(!m_state->autoReconnect()); // off unless chosen
        QVERIFY(!accessible->state().checked);

        // Scrolled into view, as a user would.
        auto *content = m_root->property("contentItem").value<QQuickItem *>();
        // contentY counts in the coordinates of the content item, so the position is mapped there.
        // Taking off 200 leaves the switch 200 pixels below the top: at y 900 the view scrolls to
        // 700.
        m_root->setProperty("contentY", toggle->mapToItem(content, QPointF(0, 0)).y() - 200);
        QTest::qWait(50);
        // Mouse positions are in window coordinates, so the centre is mapped only after scrolling;
        // computed earlier, the click would land on whatever is there now.
        QTest::mouseClick(m_window.get(), Qt::LeftButton, {}, toggle->mapToScene(QPointF(toggle->width() / 2, toggle->height() / 2)).toPoint());
        QTRY_VERIFY(m_state->autoReconnect());
        QTRY_VERIFY(accessible->state().checked);
        // The second change comes from the keyboard. It also turns the setting off again, so the
        // shared state ends as it began.
        toggle->forceActiveFocus();
        QTest::keyClick(m_window.get(), Qt::Key_Space);
        QTRY_VERIFY(!m_state->autoReconnect());
    }

    void messageBarOffersItsAction()
    {
        QVERIFY(show(QStringLiteral("app/MessageBarView.qml")));
        // The bar is a single instance for the process. A message left in it would show up in the
        // next test that opens the view.
        MessageBar *bar = MessageBar::instance();
        bar->show(QStringLiteral("核心已退出"));
        QTest::qWait(50);
        QVERIFY(!one(QStringLiteral("messageBarAction"))); // a plain message has none

        int runs = 0;
        // The second message replaces the first. The callback captures a local counter, which
        // works because the action is triggered and dropped before the test returns.
        bar->show(QStringLiteral("核心已退出"), QStringLiteral("重新连接"), [&runs] { ++runs; });
        QTRY_VERIFY(one(QStringLiteral("messageBarAction")));
        QQuickItem *action = one(QStringLiteral("messageBarAction"));
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(action);
        QVERIFY(accessible);
        QCOMPARE(accessible->role(), QAccessible::Button);
        QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("重新连接"));
        // The lower edge has to lie within the window: the action exists before the bar has
        // finished sliding in.
        QTRY_VERIFY(action->mapToScene(QPointF(0, 0)).y() + action->height() <= m_window->height()); // slid in
        // Lets the movement come to rest, since the click position is computed once from where the
        // button stands at that moment.
        QTest::qWait(200);
        QTest::mouseClick(m_window.get(), Qt::LeftButton, {}, action->mapToScene(QPointF(action->width() / 2, action->height() / 2)).toPoint());
        // One click runs the callback once and also takes the message down.
        QCOMPARE(runs, 1);
        QVERIFY(!bar->shown());
        bar->triggerAction(); // gone with the message
        QCOMPARE(runs, 1);
    }

    // A failure that carries a core's last lines stays a bar: its text
    // scrolls within part of the window, and the action stays in reach.
    void aLongMessageScrollsWithinTheBar()
    {
        QVERIFY(show(QStringLiteral("app/MessageBarView.qml")));
        QStringList lines;
        for (int i = 1; i <= 24; ++i)
            lines << QStringLiteral("core line %1: connection to 203.0.113.7:443 refused").arg(i);
        MessageBar::instance()->show(lines.join(u'\n'), QStringLiteral("重新连接"), [] {});
        QTRY_VERIFY(one(QStringLiteral("messageBarAction")));
        QQuickItem *bar = one(QStringLiteral("messageBar"));
        QQuickItem *text = one(QStringLiteral("messageBarText"));
        QVERIFY(bar && text);
        // 40 percent of a window 900 high is 360; the extra 1 allows for rounding.
        QVERIFY2(bar->height() <= m_window->height() * 0.4 + 1, qPrintable(QString::number(bar->height())));
        // The text is taller than the area that shows it, so there is something to scroll, and
        // interactive confirms that the user can.
        QVERIFY(text->property("contentHeight").toReal() > text->height());
        QVERIFY(text->property("interactive").toBool());
        // The accessible name carries all 24 lines, including those scrolled out of sight.
        QCOMPARE(QAccessible::queryAccessibleInterface(bar)->text(QAccessible::Name), lines.join(u'\n'));
        MessageBar::instance()->hide();
    }
};

// Provides the application object and runs the private slots in the order they are declared, which
// matters because the state is shared between them.
QTEST_MAIN(TestAccountViews)
#include "tst_account_views.moc"
