#pragma once
// Shared helpers for the QTest executables: fixture locations and a private
// working folder per test run.
#include "fData.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTest>
#include <QtGlobal>

#include <functional>

namespace TestSupport {

inline QString envPath(const char* name) { return QString::fromLocal8Bit(qgetenv(name)); }

// tests/data of the source tree
inline QString dataPath(const QString& name) { return envPath("TOVRA_TEST_DATA") + "/" + name; }
// the project's shared fixtures (real Access files and others)
inline QString fixturePath(const QString& name) { return envPath("TOVRA_FIXTURES") + "/" + name; }
// the build folder, which holds the program and the template empty.mdb
inline QString buildPath(const QString& name) { return envPath("TOVRA_BUILD_DIR") + "/" + name; }
inline QString templatePath() { return buildPath("empty.mdb"); }

// Empties folder (a test's temporary folder) for the next test case.
inline bool emptyFolder(const QString& folder)
{
    return QDir(folder).removeRecursively() && QDir().mkpath(folder);
}

// Copies the template into dir as collection.mdb and returns its path.
inline QString copyTemplate(const QString& dir, const QString& name = "collection.mdb")
{
    const QString target = dir + "/" + name;
    QFile::remove(target);
    QFile::copy(templatePath(), target);
    QFile(target).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    return target;
}

// Data module options for a test: the program folder given, the template of
// the build, and a settings file of the test's own (in settingsFolder, or the
// program folder), never the user's.
inline TDataModOptions dataModOptions(const QString& programFolder, const QString& settingsFolder = QString())
{
    TDataModOptions o;
    o.programFolder = programFolder;
    o.templatePath = templatePath();
    o.settingsFile = (settingsFolder.isEmpty() ? programFolder : settingsFolder) + "/settings.json";
    return o;
}

// The rows of a query as text, one line per row, the columns joined by '|'
// and null written as null: what reached the file, for comparing.
inline QStringList queryRows(const TDbConnection& conn, const QString& sql)
{
    QStringList out;
    TDbReader r(conn, sql);
    while (r.Next()) {
        QStringList cells;
        for (int i = 0; i < r.FieldCount(); ++i)
            cells << (r.Value(i).isNull() ? QStringLiteral("null") : r.Value(i).toString());
        out << cells.join('|');
    }
    return out;
}

// Runs step and gives its result. An Exception it raises (a database that
// cannot be opened, say) fails the current test case and gives fallback: an
// exception leaving a test function would end the whole test executable.
template <typename T, typename Step>
T FailCaseOnException(Step&& step, T fallback = T())
{
    try {
        return step();
    } catch (const Exception& e) {
        QTest::qFail(qPrintable("Raised: " + e.message()), __FILE__, __LINE__);
        return fallback;
    }
}

// Runs a job command (one of the jobs without a window), catching what it
// prints on standard output in out and on standard error in errors.
inline int RunJob(QString& out, QString& errors, const std::function<int(QTextStream&, QTextStream&)>& job)
{
    out.clear();
    errors.clear();
    QTextStream outStream(&out);
    QTextStream errorStream(&errors);
    return job(outStream, errorStream);
}

} // namespace TestSupport
