// The program's entry: one instance per program file, then the data module,
// then the main window, then the message loop.
#include "fData.h"
#include "fMain.h"
#include "uIcons.h"
#include "uStartup.h"

#include <QApplication>
#include <QIcon>

#include <cstdio>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromLatin1(TDataMod::ApplicationTitle));
    QApplication::setApplicationDisplayName(QString::fromLatin1(TDataMod::ApplicationTitle));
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

    QApplication::setWindowIcon(ProgramIcon());
    UseInstalledIconTheme();

    TDataModOptions dataOptions;
    dataOptions.programFolder = options.dataDir;
    TDataMod data(dataOptions);
    TMainForm form(data);
    QObject::connect(&instance, &TSingleInstance::activationRequested, &form, &TMainForm::BringToFront);
    form.show();
    return app.exec();
}
