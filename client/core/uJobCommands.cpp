#include "uJobCommands.h"

#include "uImportCommand.h"

int RunJobCommand(const QString& job, const QStringList& arguments, const QString& dataDir, QTextStream& out,
                  QTextStream& errors)
{
    // Each job's unit adds its line here.
    if (job == QLatin1String("import")) return RunImportCommand(arguments, dataDir, out, errors);
    errors << QStringLiteral("--%1 is not available in this version.\n").arg(job);
    return 1;
}
