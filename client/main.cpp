// The program's entry: one instance per program file, then the data module,
// then the main window, then the message loop.
#include "fClaimWait.h"
#include "fData.h"
#include "fMain.h"
#include "uBackupCommand.h"
#include "uBenchProbe.h"
#include "uIcons.h"
#include "uJobCommands.h"
#include "uStartup.h"

#include <QApplication>
#include <QIcon>
#include <QSessionManager>
#include <QTextStream>

#include <cstdio>
#include <memory>

namespace {
QStringList rawArguments(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

// Backup, restore and the other jobs without a window (and without a display,
// for scheduled runs).
int runWithoutWindow(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QString::fromLatin1(TDataMod::ApplicationTitle));
    const TStartupOptions options = ParseStartupOptions(QCoreApplication::arguments());
    QTextStream errors(stderr);
    if (!options.error.isEmpty() || options.showHelp) {
        errors << (options.error.isEmpty() ? QString() : options.error + '\n') << StartupUsage();
        return options.error.isEmpty() ? 0 : 2;
    }
    if (!options.job.isEmpty()) {
        QTextStream out(stdout);
        return RunJobCommand(options.job, options.jobArguments, options.dataDir, out, errors);
    }
    const bool backup = !options.backupFile.isEmpty();
    return RunBackupCommand(backup ? TBackupCommand::Backup : TBackupCommand::Restore,
                            backup ? options.backupFile : options.restoreFile, options.dataDir, errors);
}
} // namespace

int main(int argc, char** argv)
{
    if (IsCommandLineRun(rawArguments(argc, argv)))
        return runWithoutWindow(argc, argv);

    QApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromLatin1(TDataMod::ApplicationTitle));
    QApplication::setApplicationVersion(TDataMod::VersionText());
    QGuiApplication::setDesktopFileName(QStringLiteral("tovra"));

    const TStartupOptions options = ParseStartupOptions(QApplication::arguments());
    if (!options.error.isEmpty() || options.showHelp) {
        const QString text = (options.error.isEmpty() ? QString() : options.error + '\n') + StartupUsage();
        std::fputs(qPrintable(text), options.error.isEmpty() ? stdout : stderr);
        return options.error.isEmpty() ? 0 : 2;
    }

    TSingleInstance instance(InstanceKey(QApplication::applicationFilePath(), options.dataDir));
    if (instance.HandOverToRunning())
        return 0;
    instance.Listen();
    // Termination signals are caught from here on: one that comes while the
    // window is still being made waits in the event loop and then closes it
    // as the user would.
    TQuitSignals quitSignals;

    QApplication::setWindowIcon(ProgramIcon());
    UseInstalledIconTheme();

    TDataModOptions dataOptions;
    dataOptions.programFolder = options.dataDir;
    TDataMod data(dataOptions);
    // A backup or restore from the command line finishes first; from here on
    // they leave the database alone.
    if (!WaitForDatabaseClaim(data))
        return 0;
    TMainForm form(data);
    std::unique_ptr<TBenchProbe> benchProbe;
    if (options.benchExitWhenReady)
        benchProbe = std::make_unique<TBenchProbe>(form);
    QObject::connect(&instance, &TSingleInstance::activationRequested, &form, &TMainForm::BringToFront);
    // Log-out, SIGTERM and SIGINT close the window as the user would: the
    // pending edit is stored, every view writes its layout, "LastModule" and
    // the placement are written; then the program ends with exit code 0.
    auto closeAndQuit = [&form] {
        form.close();
        QCoreApplication::exit(0);
    };
    QObject::connect(&quitSignals, &TQuitSignals::quitRequested, &form, closeAndQuit);
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &form, [&form](QSessionManager&) { form.close(); });
    form.show();
    return app.exec();
}
