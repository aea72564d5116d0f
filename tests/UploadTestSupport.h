#pragma once
// Helpers for the upload tests: a collection database with records, and the
// website stand-in (tests/data/website_standin.py) on 127.0.0.1.
#include "TestSupport.h"
#include "fData.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <memory>

namespace TestSupport {

// A data module on a fresh copy of the template in folder, its connection
// open, the record tables of Book and Movie made, settings of its own.
inline std::unique_ptr<TDataMod> openCollection(const QString& folder)
{
    emptyFolder(folder);
    auto dm = std::make_unique<TDataMod>(dataModOptions(folder));
    dm->OpenDatabase();
    dm->EnsureRecordTable("Book");
    dm->EnsureRecordTable("Movie");
    return dm;
}

// A record as the collection view stores it: rec_dirty Yes.
inline void addBook(TDataMod& dm, int id, const QString& title)
{
    dm.Conn.Execute(QStringLiteral("INSERT INTO personal_book (rec_id, rec_dirty, Title) VALUES (%1, Yes, '%2')")
                        .arg(id)
                        .arg(QString(title).replace('\'', "''")));
}

inline QList<qint64> ids(TDataMod& dm, const QString& sql)
{
    QList<qint64> result;
    TDbReader r(dm.Conn, sql);
    while (r.Next())
        result << r.Value(0).toLongLong();
    return result;
}

struct WebsiteStandIn {
    QTemporaryDir folder;
    QProcess process;
    QString base; // "http://127.0.0.1:<port>/"

    bool start()
    {
        process.start(QStringLiteral("python3"), {dataPath("website_standin.py"), folder.path()});
        if (!process.waitForStarted(10000))
            return false;
        while (!process.canReadLine())
            if (!process.waitForReadyRead(10000))
                return false;
        base = QStringLiteral("http://127.0.0.1:%1/").arg(QString::fromLatin1(process.readLine()).trimmed());
        return true;
    }
    ~WebsiteStandIn()
    {
        process.kill();
        process.waitForFinished(5000);
    }
    void setAnswer(const QString& answer)
    {
        QFile f(folder.filePath("answer"));
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(answer.toUtf8());
    }
    int requestCount() const { return QDir(folder.path()).entryList({"request-*.json"}).size(); }
    QJsonObject request(int n) const
    {
        QFile f(folder.filePath(QStringLiteral("request-%1.json").arg(n)));
        f.open(QIODevice::ReadOnly);
        return QJsonDocument::fromJson(f.readAll()).object();
    }
    QString body(int n) const { return folder.filePath(QStringLiteral("request-%1.zip").arg(n)); }
};

} // namespace TestSupport
