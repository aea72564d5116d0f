#pragma once
// Other databases to import from: the connection text, the list of tables and
// the query whose rows the import stages (TImportQuery, uImportStaging.h).
//
// Three kinds of source, chosen by the connection text:
//   "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=FILE" (also the ACE
//       provider, or "Provider=SQLite"): a database file, recognised by its
//       content, not its name: an Access file (Jet 3, Jet 4, ACE) read through
//       mdbtools' libmdb, or an SQLite file such as another collection of
//       this program;
//   "DSN=...;..." or "Driver={...};..." (optionally after
//       "Provider=MSDASQL;"): an ODBC data source through unixODBC.
// Connecting waits at most ConnectTimeoutSeconds; nothing ever prompts for a
// login. Every failure raises Exception with the database's message.
//
// TImportDatabase owns its connection; a query it opened must be destroyed
// before it (the query reads through the connection). User-interface thread.
#include "uImportStaging.h"

#include <QString>
#include <QStringList>
#include <memory>

enum class TDatabaseFileKind { NotDatabase, Access, Sqlite };

// What the file's first bytes say it is; NotDatabase when it cannot be read.
TDatabaseFileKind DatabaseFileKind(const QString& path);

// "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + path
QString JetConnectionText(const QString& path);

// The statement for the Object box's text: the text itself when its first six
// characters are "SELECT" ignoring case, else "SELECT * FROM [%s]" around it.
QString ImportStatement(const QString& objectText);

class TImportDatabase {
public:
    static constexpr int ConnectTimeoutSeconds = 5;

    TImportDatabase();
    ~TImportDatabase();
    TImportDatabase(const TImportDatabase&) = delete;
    TImportDatabase& operator=(const TImportDatabase&) = delete;

    // Connects with connectionText, first disconnecting a connection made
    // with another text. Raises the reason it cannot connect.
    void Connect(const QString& connectionText);
    void Disconnect();
    bool Connected() const;
    QString ConnectionText() const { return m_connectionText; }

    // The user tables (no views, queries or system tables), sorted by name
    // ignoring case. Requires a connection; raises when the catalogue fails.
    QStringList Tables() const;

    // Runs ImportStatement(objectText) and returns its rows to read once.
    // Requires a connection; raises the database's message.
    std::unique_ptr<TImportQuery> OpenQuery(const QString& objectText);

    class TBackend;

private:
    QString m_connectionText;
    std::unique_ptr<TBackend> m_backend;
};
