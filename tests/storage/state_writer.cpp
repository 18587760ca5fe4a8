// Writes the state file the way the client does, as a separate process that
// the state file tests kill or run side by side:
//
//   state_writer churn FILE FIRST
//       Prints "start" once it is up, then logins FIRST, FIRST+1, ... for
//       ever, each followed by a base-URL save and a theme save; after each
//       whole round prints its number. Every line is flushed at once.
//   state_writer keys FILE PREFIX COUNT
//       Writes PREFIX"c"0.., PREFIX"t"0.. through two store instances and one
//       unawaited base-URL save, all in flight at once; prints "done".
//       Prints "ready" first and writes nothing until a line arrives on its
//       input, so that several writers can be let go at the same moment.
#include "api/token_store.h"
#include "state_writer_names.h"
#include "storage/windows_file_key_value_store.h"
#include "theme/theme_preferences.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QTimer>

#include <cstdio>
#include <exception>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

TokenStore::HardwareIdSource noHardwareId()
{
    return []() -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; };
}

QCoro::Task<> churn(QString file, qint64 first)
{
    auto credentials = std::make_shared<WindowsFileKeyValueStore>(file);
    WindowsFileKeyValueStore themeStore(file);
    TokenStore tokens(credentials, noHardwareId());
    ThemePreferences theme(themeStore);
    std::printf("start\n");
    std::fflush(stdout);
    for (qint64 n = first;; ++n) {
        co_await tokens.save(StateWriterNames::token(n), StateWriterNames::email(n), QStringLiteral("secret"), true);
        co_await tokens.saveBaseUrl(StateWriterNames::baseUrl(n));
        co_await theme.save(n % 2 ? AppThemeId::bright : AppThemeId::orlivo);
        std::printf("%lld\n", static_cast<long long>(n));
        std::fflush(stdout);
    }
}

QCoro::Task<> keys(QString file, QString prefix, int count)
{
    auto credentials = std::make_shared<WindowsFileKeyValueStore>(file);
    WindowsFileKeyValueStore theme(file);
    TokenStore tokens(credentials, noHardwareId());
    std::printf("ready\n");
    std::fflush(stdout);
    char go[16];
    if (!std::fgets(go, sizeof go, stdin))
        throw std::runtime_error("no go on the input");
    std::vector<QCoro::Task<>> inFlight;
    for (int i = 0; i < count; ++i) {
        inFlight.push_back(credentials->write(prefix + QStringLiteral("c%1").arg(i), QStringLiteral("v")));
        inFlight.push_back(theme.write(prefix + QStringLiteral("t%1").arg(i), QStringLiteral("v")));
        if (i == count / 2)
            inFlight.push_back(tokens.saveBaseUrl(StateWriterNames::baseUrl(count)));
    }
    for (auto &task : inFlight)
        co_await std::move(task);
    std::printf("done\n");
    std::fflush(stdout);
}

QCoro::Task<> runAndQuit(QCoro::Task<> work, int &status)
{
    try {
        co_await std::move(work);
        status = 0;
    } catch (const std::exception &error) {
        std::fprintf(stderr, "state_writer: %s\n", error.what());
        status = 2;
    }
    QCoreApplication::quit();
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    const QString mode = arguments.value(1);
    QCoro::Task<> work;
    if (mode == QLatin1String("churn") && arguments.size() == 4)
        work = churn(arguments.at(2), arguments.at(3).toLongLong());
    else if (mode == QLatin1String("keys") && arguments.size() == 5)
        work = keys(arguments.at(2), arguments.at(3), arguments.at(4).toInt());
    else {
        std::fprintf(stderr, "usage: state_writer churn FILE FIRST | keys FILE PREFIX COUNT\n");
        return 1;
    }
    int status = 1;
    QCoro::Task<> runner;
    QTimer::singleShot(0, &app, [&] { runner = runAndQuit(std::move(work), status); });
    app.exec();
    return status;
}
