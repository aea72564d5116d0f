// TExtAdoQuery: the dialect follows the connection's provider; literals.
#include "uAdoHelper.h"

#include <QtTest>

class TestAdoHelper : public QObject {
    Q_OBJECT
private slots:
    // Each row pairs a connection string with the dialect its provider should give and the literal
    // written for true. The two Jet rows differ in version and in letter case, so the match on the
    // provider can rest on neither.
    void dialectFollowsProvider_data()
    {
        QTest::addColumn<QString>("connectionString");
        QTest::addColumn<int>("dialect");
        QTest::addColumn<QString>("yes");
        QTest::newRow("jet 4") << "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=x.mdb" << int(sdJetSQL) << "Yes";
        QTest::newRow("jet 3.51 any case") << "provider=microsoft.jet.oledb.3.51;Data Source=x.mdb" << int(sdJetSQL) << "Yes";
        QTest::newRow("sql server") << "Provider=SQLOLEDB;Data Source=srv" << int(sdTransactSQL) << "1";
    }

    void dialectFollowsProvider()
    {
        QFETCH(QString, connectionString);
        QFETCH(int, dialect);
        QFETCH(QString, yes);
        TDbConnection conn;
        conn.SetConnectionString(connectionString);
        TExtAdoQuery q;
        // A query with no connection reports sdUnknown. Setting the connection and then clearing
        // it shows that the dialect is worked out again on each SetConnection, not fixed once.
        QCOMPARE(q.Dialect(), sdUnknown);
        q.SetConnection(&conn);
        QCOMPARE(int(q.Dialect()), dialect);
        QCOMPARE(q.BoolLiteral(true), yes);
        // The expected false literal follows from the dialect: "No" for sdJetSQL and "0" for any
        // other.
        QCOMPARE(q.BoolLiteral(false), dialect == sdJetSQL ? QString("No") : QString("0"));
        q.SetConnection(nullptr);
        QCOMPARE(q.Dialect(), sdUnknown);
    }

    // A maxLength of 0 means no cut. Trimming also removes tabs and line breaks. Text that is left
    // empty becomes the bare word NULL, not a quoted empty string.
    void strLiteral_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("maxLength");
        QTest::addColumn<QString>("literal");
        QTest::newRow("trimmed, quote doubled") << " O'Hara " << 0 << "'O''Hara'";
        QTest::newRow("blanks only") << "   " << 0 << "NULL";
        QTest::newRow("empty") << "" << 0 << "NULL";
        QTest::newRow("cut") << "abcdef" << 3 << "'abc'";
        QTest::newRow("only a quote") << "'" << 0 << "''''";
        QTest::newRow("control characters trimmed") << "\t\r\nx\n" << 0 << "'x'";
        // The cut comes before quotes are doubled. "ab'cd" cut to 3 gives ab', doubling gives
        // ab'', and the surrounding quotes make 'ab''', so the literal can be longer than
        // maxLength.
        QTest::newRow("cut before doubling") << "ab'cd" << 3 << "'ab'''";
    }

    void strLiteral()
    {
        QFETCH(QString, text);
        QFETCH(int, maxLength);
        QFETCH(QString, literal);
        QCOMPARE(TExtAdoQuery::StrLiteral(text, maxLength), literal);
    }
};

QTEST_GUILESS_MAIN(TestAdoHelper)
#include "tst_uAdoHelper.moc"
