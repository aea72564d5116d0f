// Builds the template database from its SQL source:
//   tovra-mktemplate resources/empty.sql build/empty.mdb
// The statements run through the program's own engine layer inside one
// transaction, so a faulty source leaves no half-built template behind.
#include "uDbEngine.h"
#include "uSqlScript.h"

#include <QCoreApplication>
#include <QFile>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Exit code 2 means wrong argument count, 1 means a read or build failure, and 0 means
    // success.
    if (argc != 3) {
        std::fprintf(stderr, "usage: tovra-mktemplate SOURCE.sql TARGET.mdb\n");
        return 2;
    }
    const QString source = QString::fromLocal8Bit(argv[1]);
    const QString target = QString::fromLocal8Bit(argv[2]);
    QFile file(source);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "Cannot read %s: %s\n", argv[1], qPrintable(file.errorString()));
        return 1;
    }
    // The whole source is read as UTF-8 and split into separate statements before any database
    // exists, so an unreadable source never creates a file.
    const QStringList statements = SplitSqlScript(QString::fromUtf8(file.readAll()));
    const QString building = target + ".building";
    // The database is built under a side name, and any leftover from an earlier run is deleted
    // first.
    QFile::remove(building);
    try {
        TDbConnection::CreateDatabase(building);
        {
            TDbConnection conn;
            conn.SetConnectionString("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + building);
            conn.Open();
            TDbTransaction tx(conn);
            for (const QString& sql : statements) {
                try {
                    conn.Execute(sql);
                } catch (const Exception& e) {
                    throw Exception(e.message() + "\nin: " + sql.left(300));
                }
            }
            // Commit is reached only after every statement has run without throwing.
            tx.Commit();
        }
        // The existing target is removed first because QFile::rename does not overwrite a file.
        QFile::remove(target);
        if (!QFile::rename(building, target))
            throw Exception("Cannot move the template to " + target);
    } catch (const Exception& e) {
        // On any failure the partly built file is deleted.
        QFile::remove(building);
        std::fprintf(stderr, "%s: %s\n", argv[1], e.what());
        return 1;
    }
    return 0;
}
