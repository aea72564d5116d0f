/*
 * Spells SQL literals for the dialect of a query's connection and runs statements on that
 * connection. SetConnection works the dialect out once from the provider name and BoolLiteral
 * reads it back, so a query needs its connection before it spells yes/no literals.
 */
#include "uAdoHelper.h"

void TExtAdoQuery::SetConnection(TDbConnection* connection)
{
    m_connection = connection;
    m_dialect = connection ? DialectForProvider(connection->Provider()) : sdUnknown;
}

TSQLDialect TExtAdoQuery::DialectForProvider(const QString& provider)
{
    if (provider.compare("Microsoft.Jet.OLEDB.3.51", Qt::CaseInsensitive) == 0 || provider.compare("Microsoft.Jet.OLEDB.4.0", Qt::CaseInsensitive) == 0)
        return sdJetSQL;
    return sdTransactSQL;
}

QString TExtAdoQuery::BoolLiteral(bool flag) const
{
    if (m_dialect == sdJetSQL)
        return flag ? QStringLiteral("Yes") : QStringLiteral("No");
    return flag ? QStringLiteral("1") : QStringLiteral("0");
}

QString TExtAdoQuery::StrLiteral(const QString& text, int maxLength)
{
    // Blanks and control characters go at both ends.
    int begin = 0;
    int end = text.size();
    // Any character at or below the space counts as blank: tabs, line breaks and NUL as well as
    // spaces.
    while (begin < end && text[begin].unicode() <= ' ')
        ++begin;
    while (end > begin && text[end - 1].unicode() <= ' ')
        --end;
    QString s = text.mid(begin, end - begin);
    // The cut counts characters before quotes are doubled, so the literal can be longer than
    // maxLength: "ab'c" with maxLength 3 becomes ab', then 'ab'''.
    if (maxLength > 0 && s.size() > maxLength)
        s.truncate(maxLength);
    s.replace('\'', QLatin1String("''"));
    return s.isEmpty() ? QStringLiteral("NULL") : '\'' + s + '\'';
}

int TExtAdoQuery::ExecSQL(const QString& sql)
{
    if (!m_connection)
        throw Exception("The query has no connection.");
    return m_connection->Execute(sql);
}
