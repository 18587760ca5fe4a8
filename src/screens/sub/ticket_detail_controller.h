/*
 * Declares the state behind a ticket's conversation page and the calls its view makes. The view
 * sets ticketId, then triggers a load through the base class; ticket data is announced by
 * loadStateChanged, while the reply text and the running actions are announced by changed.
 */
#pragma once

#include "models/ticket_item.h"
#include "screens/sub/loadable_controller.h"
#include "screens/sub/record_list_model.h"
#include "state/async_state.h"

#include <QCoroTask>
#include <QtQml/qqmlregistration.h>

class TicketRepository;

// One ticket's conversation: loads it, sends replies and closes the ticket
// after the user confirmed. Reloads itself after each change.
class TicketDetailController : public LoadableController
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qint64 ticketId READ ticketId WRITE setTicketId NOTIFY ticketIdChanged)
    Q_PROPERTY(QString subject READ subject NOTIFY loadStateChanged)
    Q_PROPERTY(int status READ status NOTIFY loadStateChanged)
    Q_PROPERTY(bool closed READ closed NOTIFY loadStateChanged)
    Q_PROPERTY(RecordListModel *messages READ messages CONSTANT)
    Q_PROPERTY(QString reply READ reply WRITE setReply NOTIFY changed)
    Q_PROPERTY(bool sending READ sending NOTIFY changed)
    Q_PROPERTY(bool closing READ closing NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(int replyLimit READ replyLimit CONSTANT)

public:
    // Counted in QString's UTF-16 units and applied before trimming, so surrounding blanks use up
    // part of it.
    static constexpr int kReplyLimit = 1000;

    // Message rows: message, isMe, date ("" without a date).
    explicit TicketDetailController(QObject *parent = nullptr);

    // For tests: the repository (default: the application's).
    void setRepository(TicketRepository *repository) { m_repository = repository; }

    qint64 ticketId() const { return m_ticketId; }
    // Only stores the id; a load has to be started separately to fetch the new ticket.
    void setTicketId(qint64 id);
    const AsyncState<TicketItem> &state() const { return m_detail; }
    QString subject() const;
    int status() const;
    bool closed() const;
    RecordListModel *messages() { return &m_messages; }
    QString reply() const { return m_reply; }
    void setReply(const QString &text);
    bool sending() const { return m_sending; }
    bool closing() const { return m_closing; }
    bool busy() const { return m_sending || m_closing; }
    int replyLimit() const { return kReplyLimit; }

    // Can be awaited to know when the load is over; the outcome, failure included, is in state().
    QCoro::Task<> loadTask();
    Q_INVOKABLE void sendReply();
    QCoro::Task<> sendReplyTask();
    // Asks first: announces `closeConfirmationRequested`; the view answers
    // through answerClose. Nothing is sent before a yes.
    Q_INVOKABLE void close();
    Q_INVOKABLE void answerClose(bool yes);
    QCoro::Task<> closeTask();

Q_SIGNALS:
    void ticketIdChanged();
    void changed();
    void closeConfirmationRequested();

protected:
    // Reached through both ensureLoaded and load of the base class.
    void startLoad() override;

private:
    void setDetail(AsyncState<TicketItem> detail);
    void setSending(bool sending);
    void setClosing(bool closing);

    // Not owned; while null, loads, replies and closes end in their usual failure handling.
    TicketRepository *m_repository = nullptr;
    qint64 m_ticketId = 0;
    // Begins as loading although no request runs until the first load.
    AsyncState<TicketItem> m_detail = AsyncState<TicketItem>::loading();
    // The same model object serves all loads, so the pointer given to the view stays valid for the
    // controller's life.
    RecordListModel m_messages;
    QString m_reply;
    // At most one of the next two flags is true, as each task checks busy before setting its own.
    bool m_sending = false;
    bool m_closing = false;
    // True between a close request and its answer; answers at other times are ignored.
    bool m_confirmPending = false;
};
