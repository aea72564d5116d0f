// The item model over a record data set, on a real collection database made
// from the template: model contract under every change of the data set, the
// roles by column kind, and the rules applied when a record is stored.
#include "TestSupport.h"
#include "fData.h"
#include "uRecordModel.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QtTest>

namespace {

// One row of test data for personal_Movie; an invalid QVariant in a field is stored as a null
// column.
struct MovieRow {
    int id;
    QString title;
    QVariant year;
    QVariant purchaseDate;
    QVariant owned;
    QVariant value;
};

// Opens a connection of its own on the database file, so it sees only what has actually been
// stored and not the recordset's pending edit. When the query finds no row it returns the text
// "<no row>", which is not null, so a missing record fails isNull checks instead of passing them.
QVariant readBack(const QString& dbPath, const QString& sql, const QString& column)
{
    TDbConnection conn;
    conn.SetConnectionString("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + dbPath);
    conn.Open();
    TDbReader r(conn, sql);
    return r.Next() ? r.Value(column) : QVariant(QStringLiteral("<no row>"));
}

} // namespace

class TestRecordModel : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Recreated for every test by init and destroyed by cleanup, so each test starts from a
    // freshly built database.
    std::unique_ptr<TDataMod> m_data;

    QString dbPath() const { return m_dir.filePath("collection.mdb"); }

    // Each row gets its own Append and Post, so every row is stored before the next one is begun.
    void addMovies(const QList<MovieRow>& rows)
    {
        TDbRecordset rs(m_data->Conn);
        rs.Open("SELECT * FROM [personal_Movie]");
        for (const MovieRow& m : rows) {
            rs.Append();
            rs.SetFieldValue("rec_id", m.id);
            rs.SetFieldValue("Title", m.title);
            rs.SetFieldValue("Year", m.year);
            rs.SetFieldValue("PurchaseDate", m.purchaseDate);
            rs.SetFieldValue("Owned", m.owned);
            rs.SetFieldValue("Value", m.value);
            rs.Post();
        }
    }

    // The column name and id are spliced into the SQL text by arg; the read goes through readBack,
    // so it returns only posted values.
    QVariant stored(int recId, const QString& column) const
    {
        return readBack(dbPath(), QStringLiteral("SELECT %1 FROM personal_movie WHERE rec_id = %2").arg(column).arg(recId), column);
    }

private slots:
    // Runs before every test. Under ORDER BY rec_id, row 0 is record 11 with every field set, row
    // 1 is record 12 with a null date and value, and row 2 is record 13 with a null year, date and
    // Owned; the tests below address the records by these row numbers.
    void init()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(TestSupport::emptyFolder(m_dir.path()));
        TDataModOptions o = TestSupport::dataModOptions(m_dir.path());
        m_data = std::make_unique<TDataMod>(o);
        m_data->OpenDatabase();
        m_data->EnsureRecordTable("Movie");
        addMovies({{11, "Alien", 1979, QDate(2007, 3, 1).startOfDay(), true, 9.5},
                   {12, "Brazil", 1985, QVariant(), false, QVariant()},
                   {13, "Casablanca", QVariant(), QVariant(), QVariant(), 12.25}});
    }

    // Destroys the data module before the next init empties the folder and builds a new database.
    void cleanup() { m_data.reset(); }

    // The model stays consistent through every change the data set makes.
    void contractHoldsThroughEveryChange()
    {
        // The model is built before the data set opens, so the tester also sees the change from
        // closed to open; it checks the model's invariants after every signal and reports failures
        // through QtTest.
        TDbRecordset rs(m_data->Conn);
        TRecordModel model(rs);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);

        rs.Open("SELECT * FROM [personal_Movie]");
        QCOMPARE(model.rowCount(), 3);
        QCOMPARE(model.columnCount(), rs.FieldCount());

        // The appended row is counted at once, before Post, at index 3.
        rs.Append(); // a new row at the end
        QCOMPARE(model.rowCount(), 4);
        rs.SetFieldValue("rec_id", 14);
        rs.SetFieldValue("Title", "Dune");
        rs.Post();
        // After Post the new row is still at index 3.
        QCOMPARE(model.data(model.index(3, model.ColumnOf("Title"))).toString(), "Dune");

        rs.Append();
        rs.Cancel(); // a dropped insert disappears
        QCOMPARE(model.rowCount(), 4);

        // Selects the second row, which the following Delete removes.
        rs.SetRecNo(1);
        rs.Delete();
        QCOMPARE(model.rowCount(), 3);

        // The count stays 3 after the re-read, so the deletion reached the table.
        rs.Requery();
        QCOMPARE(model.rowCount(), 3);
        // Takes row indexes, not record ids: rows 0 and 2 go, one row is left.
        rs.DeleteRows({0, 2});
        QCOMPARE(model.rowCount(), 1);
        // A closed data set has neither rows nor columns.
        rs.Close();
        QCOMPARE(model.rowCount(), 0);
        QCOMPARE(model.columnCount(), 0);
    }

    // Row numbers refer to the order by rec_id: 0 is Alien, 1 is Brazil, 2 is Casablanca. An
    // invalid display value means no text is expected.
    void rolesFollowTheColumnKind_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("row");
        QTest::addColumn<QVariant>("display");
        QTest::addColumn<QVariant>("checkState");
        QTest::addColumn<bool>("rightAligned");

        // Shown texts follow the locale: pinned here, the expected ones are plain text.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        QTest::newRow("text") << "Title" << 0 << QVariant("Alien") << QVariant() << false;
        QTest::newRow("number") << "Year" << 0 << QVariant("1979") << QVariant() << true;
        // Casablanca has no year: the text is empty, yet the cell stays right-aligned, because
        // alignment follows the column kind and not the value.
        QTest::newRow("null number") << "Year" << 2 << QVariant("") << QVariant() << true;
        // The stored value is 2007-03-01 at the start of the day; the US short date format shows
        // it without the time.
        QTest::newRow("date shows the date only") << "PurchaseDate" << 0 << QVariant("3/1/07") << QVariant() << false;
        QTest::newRow("yes") << "Owned" << 0 << QVariant() << QVariant(int(Qt::Checked)) << false;
        QTest::newRow("no") << "Owned" << 1 << QVariant() << QVariant(int(Qt::Unchecked)) << false;
        // A null yes/no value still gives a check state, reported as unchecked.
        QTest::newRow("null yes/no shows unchecked") << "Owned" << 2 << QVariant() << QVariant(int(Qt::Unchecked)) << false;
        QTest::newRow("currency") << "Value" << 2 << QVariant("12.25") << QVariant() << true;
        // Cover is never set in init, and a picture column gives neither text nor a check state.
        QTest::newRow("picture has no text") << "Cover" << 0 << QVariant() << QVariant() << false;
    }

    void rolesFollowTheColumnKind()
    {
        QFETCH(QString, field);
        QFETCH(int, row);
        QFETCH(QVariant, display);
        QFETCH(QVariant, checkState);
        QFETCH(bool, rightAligned);

        TDbRecordset rs(m_data->Conn);
        TRecordModel model(rs);
        rs.Open("SELECT * FROM [personal_Movie] ORDER BY rec_id");
        const QModelIndex cell = model.index(row, model.ColumnOf(field));
        QVERIFY(cell.isValid());
        const QVariant shown = model.data(cell, Qt::DisplayRole);
        // An invalid display value is compared as an empty string, so a row expecting no text also
        // passes when the model returns empty text.
        QCOMPARE(shown.isValid() ? shown.toString() : QString(), display.isValid() ? display.toString() : QString());
        const QVariant check = model.data(cell, Qt::CheckStateRole);
        // A check state must be present exactly when one is expected, and its value is compared
        // only then.
        QCOMPARE(check.isValid(), checkState.isValid());
        if (checkState.isValid())
            QCOMPARE(check.toInt(), checkState.toInt());
        const bool right = (model.data(cell, Qt::TextAlignmentRole).toInt() & Qt::AlignRight) != 0;
        QCOMPARE(right, rightAligned);
        // FieldNameRole gives the field name whatever caption the header shows.
        QCOMPARE(model.headerData(cell.column(), Qt::Horizontal, TRecordModel::FieldNameRole).toString(), field);
    }

    // A picture is read from the file only when its value is asked for.
    void picturesAreReadOnDemand()
    {
        // Compared byte for byte with what the model returns for EditRole.
        const QByteArray jpeg(20000, 'x');
        {
            // Stored through a recordset of its own in an inner scope, so the model below starts
            // on a freshly opened data set.
            TDbRecordset rs(m_data->Conn);
            rs.Open("SELECT * FROM [personal_Movie] ORDER BY rec_id");
            rs.SetFieldValue("Cover", jpeg);
            rs.Post();
        }
        TDbRecordset rs(m_data->Conn);
        TRecordModel model(rs);
        rs.Open("SELECT * FROM [personal_Movie] ORDER BY rec_id");
        const QModelIndex cover = model.index(0, model.ColumnOf("Cover"));
        // No text is shown for the picture; EditRole is the role that returns the bytes.
        QVERIFY(!model.data(cover, Qt::DisplayRole).isValid());
        QCOMPARE(model.data(cover, Qt::EditRole).toByteArray(), jpeg);
    }

    // Every store sets rec_dirty and turns empty values into nulls, whether
    // the store comes from Save or from moving to another row.
    void storesSetDirtyAndNullEmptyValues_data()
    {
        // Chooses how the edit is stored: by Post, or by a setData on another row, which makes the
        // model store the current row first.
        QTest::addColumn<bool>("byMoving");
        QTest::newRow("save") << false;
        QTest::newRow("moving to another row") << true;
    }

    void storesSetDirtyAndNullEmptyValues()
    {
        QFETCH(bool, byMoving);
        TDbRecordset rs(m_data->Conn);
        TRecordModel model(rs);
        rs.Open("SELECT * FROM [personal_Movie] ORDER BY rec_id");
        // The rows added by init never set rec_dirty, so record 11 starts with it null.
        QVERIFY(stored(11, "rec_dirty").isNull());

        // Empty strings go to a text column and to a number column; the store must turn both into
        // nulls.
        QVERIFY(model.setData(model.index(0, model.ColumnOf("Title")), QString()));
        QVERIFY(model.setData(model.index(0, model.ColumnOf("Year")), QString()));
        QVERIFY(model.setData(model.index(0, model.ColumnOf("Format")), QString("DVD")));
        // The edits are only pending: setData has put the data set in edit mode and nothing is
        // stored yet.
        QCOMPARE(rs.state(), TDbRecordset::dsEdit);
        if (byMoving)
            QVERIFY(model.setData(model.index(1, model.ColumnOf("Format")), QString("VHS")));
        else
            rs.Post();

        QVERIFY(stored(11, "Title").isNull()); // not an empty string
        QVERIFY(stored(11, "Year").isNull());
        QCOMPARE(stored(11, "Format").toString(), "DVD");
        QCOMPARE(stored(11, "rec_dirty").toBool(), true);
        // After the move the current row is 1, and it is in edit mode with "VHS" still pending.
        if (byMoving) {
            QCOMPARE(rs.RecNo(), 1);
            QCOMPARE(rs.state(), TDbRecordset::dsEdit);
        }
    }

    // A store that only re-typed a value still marks the record changed.
    void retypingTheSameValueMarksTheRecordDirty()
    {
        TDbRecordset rs(m_data->Conn);
        TRecordModel model(rs);
        rs.Open("SELECT * FROM [personal_Movie] ORDER BY rec_id");
        // "Brazil" is the title record 12 already has, yet the store still sets rec_dirty.
        QVERIFY(model.setData(model.index(1, model.ColumnOf("Title")), QString("Brazil")));
        rs.Post();
        QCOMPARE(stored(12, "rec_dirty").toBool(), true);
        QCOMPARE(stored(12, "Title").toString(), "Brazil");
    }

    void yesNoColumnsAreCheckable()
    {
        TDbRecordset rs(m_data->Conn);
        TRecordModel model(rs);
        rs.Open("SELECT * FROM [personal_Movie] ORDER BY rec_id");
        const QModelIndex owned = model.index(1, model.ColumnOf("Owned"));
        // Only the yes/no column is checkable; the text column next to it is not.
        QVERIFY(model.flags(owned) & Qt::ItemIsUserCheckable);
        QVERIFY(!(model.flags(model.index(1, model.ColumnOf("Title"))) & Qt::ItemIsUserCheckable));
        // A check state of Qt::Checked, set through CheckStateRole, is stored as true.
        QVERIFY(model.setData(owned, int(Qt::Checked), Qt::CheckStateRole));
        rs.Post();
        QCOMPARE(stored(12, "Owned").toBool(), true);
    }

    // What the data set refuses is reported, and nothing typed is lost.
    void refusedValuesAndStoresAreReported()
    {
        TDbRecordset rs(m_data->Conn);
        TRecordModel model(rs);
        QSignalSpy errors(&model, &TRecordModel::errorOccurred);
        rs.Open("SELECT * FROM [personal_Movie] ORDER BY rec_id");

        // "nineteen" cannot go into the number column: setData returns false, emits errorOccurred
        // once and fills LastError.
        QVERIFY(!model.setData(model.index(0, model.ColumnOf("Year")), QString("nineteen")));
        QCOMPARE(errors.count(), 1);
        QVERIFY(!model.LastError().isEmpty());

        // A record id taken by another record: the store is refused by the
        // primary key when moving on; the edit stays, with what was typed.
        QVERIFY(model.setData(model.index(0, model.ColumnOf("rec_id")), 12));
        QVERIFY(model.setData(model.index(0, model.ColumnOf("Title")), QString("Alien (1979)")));
        // Moving to row 2 first stores row 0, which the key refuses, so this setData fails and the
        // title of row 2 is left unchanged.
        QVERIFY(!model.setData(model.index(2, model.ColumnOf("Title")), QString("Casablanca II")));
        QCOMPARE(errors.count(), 2);
        // The data set stays on row 0, still in edit mode.
        QCOMPARE(rs.RecNo(), 0);
        QCOMPARE(rs.state(), TDbRecordset::dsEdit);
        // The typed title is still shown, while the table still holds "Alien".
        QCOMPARE(model.data(model.index(0, model.ColumnOf("Title"))).toString(), "Alien (1979)");
        QCOMPARE(model.data(model.index(2, model.ColumnOf("Title"))).toString(), "Casablanca");
        QCOMPARE(stored(11, "Title").toString(), "Alien");
    }

    // Captions are kept by field name and survive a re-read; the row
    // indicator marks the current row and its state.
    void headerCaptionsAndIndicator()
    {
        TDbRecordset rs(m_data->Conn);
        TRecordModel model(rs);
        rs.Open("SELECT * FROM [personal_Movie] ORDER BY rec_id");
        const int rating = model.ColumnOf("MPAARating");
        QVERIFY(model.setHeaderData(rating, Qt::Horizontal, "Rated"));
        rs.Requery();
        QCOMPARE(model.headerData(model.ColumnOf("MPAARating"), Qt::Horizontal).toString(), "Rated");
        // A column without a caption shows its field name.
        QCOMPARE(model.headerData(model.ColumnOf("Title"), Qt::Horizontal).toString(), "Title");

        // Moving the current row emits headerDataChanged for the vertical indicator.
        QSignalSpy headers(&model, &QAbstractItemModel::headerDataChanged);
        rs.SetRecNo(1);
        QVERIFY(!headers.isEmpty());
        // Only the current row has indicator text; row 0 has none.
        const QString browse = model.headerData(1, Qt::Vertical).toString();
        QVERIFY(!browse.isEmpty());
        QVERIFY(model.headerData(0, Qt::Vertical).toString().isEmpty());
        // This starts an edit of the current row, so its indicator changes from browse to edit.
        rs.SetFieldValue("Title", "Brazil!");
        const QString editing = model.headerData(1, Qt::Vertical).toString();
        QVERIFY(!editing.isEmpty() && editing != browse);
        // The appended row, index 3, becomes current with an insert indicator, and row 1 loses its
        // marker.
        rs.Append();
        const QString inserting = model.headerData(3, Qt::Vertical).toString();
        QVERIFY(!inserting.isEmpty() && inserting != browse && inserting != editing);
        QVERIFY(model.headerData(1, Qt::Vertical).toString().isEmpty());
    }

    // Shows that the model sets the data set's BeforePost hook while it lives and clears it when
    // it is destroyed.
    void destroyingTheModelRemovesItsHook()
    {
        TDbRecordset rs(m_data->Conn);
        {
            TRecordModel model(rs);
            QVERIFY(bool(rs.BeforePost));
        }
        QVERIFY(!rs.BeforePost);
        rs.Open("SELECT * FROM [personal_Movie] ORDER BY rec_id");
        rs.SetFieldValue("Title", "Alien");
        rs.Post(); // no dangling hook
        // rec_dirty is still null, so the store ran without the model's hook.
        QVERIFY(stored(11, "rec_dirty").isNull());
    }
};

// QTEST_MAIN builds an application object with GUI support, unlike the GUI-less main of the
// replication tests.
QTEST_MAIN(TestRecordModel)
#include "tst_uRecordModel.moc"
