#pragma once
// The replication engine: collects, per record table, the records changed
// since the last accepted upload and the ids of those deleted since, and
// writes them with a log into one zip archive, the replication archive; after
// the website has accepted it, marks what was sent and takes a snapshot of
// the ids the website now holds (table rec_log), against which the next
// deletions are found. Loading merges such an archive into the tables of
// another database. The website's side shares this unit.
//
// The archive (TZipWriter, every member deflated, no folders), in order: for
// each table T of Tables, "T" with its rows where rec_dirty = Yes and "!T"
// with the ids deleted since the last snapshot, each only when it has rows,
// both as ADTG recordsets (uAdtg.h); last "TClientReplicator.log" with the
// log lines. Names and log lines travel in windows-1252; a character that
// code page lacks is written as "&#<decimal code point>;" (doc/adtg.md).
//
// Ownership: the replicator uses the connection it is given, which must
// outlive it, and owns everything else. It runs on the user-interface thread.
// Failures raise Exception with the database's message (or the zip and
// ADTG units' messages); nothing is marked before MarkSent.
#include "uAdoHelper.h"
#include "uAdtg.h"
#include "uZipHelper.h"

#include <QHash>
#include <QIODevice>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>

class TReplicator {
public:
    // connection must be given (a missing one is a programming error).
    explicit TReplicator(TDbConnection* connection);
    virtual ~TReplicator();
    TReplicator(const TReplicator&) = delete;
    TReplicator& operator=(const TReplicator&) = delete;

    // Called with every log line.
    std::function<void(const QString&)> OnLog;
    QStringList LogLines;
    TDbConnection* Connection;
    TExtAdoQuery Query;
    // The incoming rows while loading a table.
    TAdtgRecordset SourceData;
    // The record tables to work on, in order.
    QStringList Tables;

    virtual void SaveTable(const QString& table, TZipWriter& writer) = 0;
    virtual void LoadTable(const QString& table, TZipReader& reader) = 0;

    // Writes the replication archive into stream from its start (cutting off
    // what lay beyond) and leaves the stream at position 0. On a failure the
    // archive is closed with the members written so far.
    void SaveToStream(QIODevice* stream);
    // Reads stream as a replication archive and loads every table of Tables.
    void LoadFromStream(QIODevice* stream);
    // Sets rec_dirty of every row of every table.
    void SetDirty(bool flag);
    // After an accepted upload: clears the dirty flags and rebuilds the
    // snapshot (the ids now in the table), for every table, in one
    // transaction.
    virtual void MarkSent();

    void Log(const QString& text);
    // format and arguments as QString::asprintf takes them (%s: UTF-8 text).
    template <typename... Args> void LogFmt(const char* format, Args... args)
    {
        Log(QString::asprintf(format, args...));
    }
    // Writes the rows of the query as the member entryName (through a
    // temporary file); a query without rows adds nothing. Logs ">%d records".
    // onRow, when given, sees the values of every row written.
    using TRowHandler = std::function<void(const QVector<TAdtgColumn>&, const QVector<QVariant>&)>;
    void SaveDataSet(const QString& sql, TZipWriter& writer, const QString& entryName, const TRowHandler& onRow = {});

    // The class name, which names the log member.
    virtual QString ClassName() const { return QStringLiteral("TReplicator"); }

    // name as it travels in the archive: characters outside windows-1252 as
    // "&#<code>;".
    static QString ArchiveText(const QString& name);

protected:
    QVector<TAdtgColumn> columnsOf(const TDbRecordset& rows) const;
};

class TClientReplicator : public TReplicator {
public:
    using TReplicator::TReplicator;

    QString ClassName() const override { return QStringLiteral("TClientReplicator"); }
    void SaveTable(const QString& table, TZipWriter& writer) override;
    // Merges the member named after the table into it (rows matched on
    // rec_id, updated or inserted, rec_dirty left null) and deletes the ids of
    // the member "!" + table, inside one transaction. Fails with "No matching
    // client/server field names." when no incoming column matches the table.
    void LoadTable(const QString& table, TZipReader& reader) override;
    // When the tables were saved by this replicator, marks only what was sent:
    // a record stored again with other values since it was saved stays dirty,
    // and a snapshot id deleted since keeps its place until its deletion has
    // been sent.
    void MarkSent() override;

private:
    struct TSent {
        QHash<qint64, QByteArray> rows; // rec_id -> digest of the values sent
        QSet<qint64> deleted;           // ids reported deleted
    };
    void markTableSent(const QString& table, const TSent& sent);
    void mergeRows(const QString& table);
    void applyDeletions(const QString& table, TZipReader& reader);

    QHash<QString, TSent> m_sent;
};
