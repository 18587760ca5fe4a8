#pragma once

#include "app/router.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

class AppState;
class TicketRepository;

// The new-ticket form: subject and description, their checks, the optional
// diagnostics report and the request.
// On success the page closes with the result true, so that the list reloads.
class TicketCreateController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString subject READ subject WRITE setSubject NOTIFY changed)
    Q_PROPERTY(QString description READ description WRITE setDescription NOTIFY changed)
    Q_PROPERTY(bool submitting READ submitting NOTIFY changed)
    Q_PROPERTY(bool attachDiagnostics READ attachDiagnostics WRITE setAttachDiagnostics NOTIFY changed)
    Q_PROPERTY(int subjectLimit READ subjectLimit CONSTANT)
    Q_PROPERTY(int descriptionLimit READ descriptionLimit CONSTANT)

public:
    static constexpr int kSubjectLimit = 80;
    static constexpr int kDescriptionLimit = 1000;

    explicit TicketCreateController(QObject *parent = nullptr);

    // For tests: the repository and router (defaults: the application's).
    void setRepository(TicketRepository *repository) { m_repository = repository; }
    void setRouter(Router *router) { m_router = router; }
    void setState(AppState *state);

    QString subject() const { return m_subject; }
    // Longer texts are cut at the limit.
    void setSubject(const QString &text);
    QString description() const { return m_description; }
    void setDescription(const QString &text);
    bool submitting() const { return m_submitting; }
    // Off at first: the diagnostics report (secrets removed) is appended to
    // the description only when the user asks for it.
    bool attachDiagnostics() const { return m_attachDiagnostics; }
    void setAttachDiagnostics(bool attach);
    int subjectLimit() const { return kSubjectLimit; }
    int descriptionLimit() const { return kDescriptionLimit; }

    Q_INVOKABLE void submit();
    QCoro::Task<> submitTask();

Q_SIGNALS:
    void changed();
    void message(const QString &text);
    // The ticket exists; the page is being closed with the result true.
    void submitted();

private:
    void setSubmitting(bool submitting);

    TicketRepository *m_repository = nullptr;
    QPointer<Router> m_router;
    QString m_subject;
    QString m_description;
    bool m_submitting = false;
    bool m_attachDiagnostics = false;
    QPointer<AppState> m_state;
};
