#pragma once
// TExtAdoQuery: a query on a connection that knows the SQL dialect of the
// connection's provider and spells yes/no and text literals for it.
#include "uDbEngine.h"

enum TSQLDialect { sdUnknown, sdJetSQL, sdTransactSQL };

class TExtAdoQuery {
public:
    explicit TExtAdoQuery(TDbConnection* connection = nullptr) { SetConnection(connection); }

    // Assigning the connection also sets the dialect: none gives sdUnknown, a
    // Jet provider sdJetSQL, any other provider sdTransactSQL.
    void SetConnection(TDbConnection* connection);
    TDbConnection* Connection() const { return m_connection; }
    TSQLDialect Dialect() const { return m_dialect; }

    // "Yes"/"No" for Jet, "1"/"0" for any other dialect.
    QString BoolLiteral(bool flag) const;
    // Trimmed, cut to maxLength (when > 0), single quotes doubled, between
    // single quotes; NULL for an empty text.
    static QString StrLiteral(const QString& text, int maxLength = 0);

    static TSQLDialect DialectForProvider(const QString& provider);

    // Runs a statement on the connection; raises the engine's message.
    int ExecSQL(const QString& sql);

private:
    TDbConnection* m_connection = nullptr;
    TSQLDialect m_dialect = sdUnknown;
};
