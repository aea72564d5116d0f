#pragma once
// A collection to import into: the template with the type "Thing", one field
// of every type, and helpers that write source files and read records back.
#include "TestSupport.h"
#include "fData.h"
#include "uDbEngine.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace TestSupport {

struct ThingField {
    const char* field;
    const char* type;
};

// In s_ctl_pos order.
inline const QVector<ThingField>& thingFields()
{
    static const QVector<ThingField> fields{{"Title", "ShortText"}, {"Year", "Number"},  {"Price", "Number$"},
                                            {"Rating", "NumberF"},  {"Bought", "DateTime"}, {"Seen", "Bool"},
                                            {"Notes", "LongText"},  {"Cover", "Image"}};
    return fields;
}

// Adds the type Thing and its record table to the database at path.
inline void addThingType(const QString& path)
{
    TDbConnection conn;
    conn.SetConnectionString(TDataMod::ConnectionStringFor(path));
    conn.Open();
    conn.Execute(QStringLiteral("INSERT INTO [module] (m_id, m_caption) VALUES (\"Thing\", \"Things\")"));
    QStringList columns{QStringLiteral("rec_id INTEGER"), QStringLiteral("rec_dirty YESNO"), QStringLiteral("rec_private YESNO"),
                        QStringLiteral("rec_master INTEGER"), QStringLiteral("rec_asin TEXT(30) WITH COMP NULL")};
    int pos = 0;
    for (const ThingField& f : thingFields()) {
        conn.Execute(QStringLiteral("INSERT INTO [schema] (s_module, s_field, s_type, s_ctl_pos) VALUES (\"Thing\", \"%1\", \"%2\", %3)")
                         .arg(QLatin1String(f.field), QLatin1String(f.type))
                         .arg(pos++));
        columns << QStringLiteral("[%1] %2").arg(QLatin1String(f.field), TDataMod::ColumnTypeForField(QLatin1String(f.type)));
    }
    conn.Execute(QStringLiteral("CREATE TABLE [personal_thing] (%1)").arg(columns.join(", ")));
    conn.Execute(QStringLiteral("CREATE INDEX PrimaryKey ON [personal_Thing] (rec_id) WITH PRIMARY"));
}

// A copy of the template with the type Thing, in dir.
inline QString thingCollection(const QString& dir)
{
    const QString path = copyTemplate(dir);
    addThingType(path);
    return path;
}

inline QString writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

// Every stored Thing as field name -> value (null columns left out), in the
// order stored; read with a plain reader.
inline QVector<QVariantMap> storedThings(const QString& path)
{
    TDbConnection conn;
    conn.SetConnectionString(TDataMod::ConnectionStringFor(path));
    conn.Open();
    TDbReader reader(conn, QStringLiteral("SELECT * FROM [personal_Thing] ORDER BY rowid"));
    QVector<QVariantMap> rows;
    while (reader.Next()) {
        QVariantMap row;
        for (int i = 0; i < reader.FieldCount(); ++i)
            if (!reader.Value(i).isNull())
                row[reader.Column(i).name] = reader.Value(i);
        rows << row;
    }
    return rows;
}

} // namespace TestSupport
