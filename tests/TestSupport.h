#pragma once
// Shared helpers for the QTest executables: fixture locations and a private
// working folder per test run.
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <QtGlobal>

namespace TestSupport {

inline QString envPath(const char* name) { return QString::fromLocal8Bit(qgetenv(name)); }

// tests/data of the source tree
inline QString dataPath(const QString& name) { return envPath("TOVRA_TEST_DATA") + "/" + name; }
// the project's shared fixtures (real Access files and others)
inline QString fixturePath(const QString& name) { return envPath("TOVRA_FIXTURES") + "/" + name; }
// the build folder, which holds the program and the template empty.mdb
inline QString buildPath(const QString& name) { return envPath("TOVRA_BUILD_DIR") + "/" + name; }
inline QString templatePath() { return buildPath("empty.mdb"); }

// Copies the template into dir as collection.mdb and returns its path.
inline QString copyTemplate(const QString& dir, const QString& name = "collection.mdb")
{
    const QString target = dir + "/" + name;
    QFile::remove(target);
    QFile::copy(templatePath(), target);
    QFile(target).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    return target;
}

} // namespace TestSupport
