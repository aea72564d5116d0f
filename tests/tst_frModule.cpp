// The collection view on a real collection database made from the template:
// loading a type, the grid and the record data set moving together, stores
// on moving, refresh, commands by type, import routing, editor placement and
// the shortcuts of the shown view.
#include "GuiTestSupport.h"
#include "TestSupport.h"
#include "ViewTestSupport.h"
#include "fData.h"
#include "frModule.h"
#include "uExportQuery.h"
#include "uGroupModel.h"
#include "uFieldControls.h"
#include "uGridColumns.h"
#include "uMessages.h"

#include <QAction>
#include <sqlite3.h>
#include <QApplication>
#include <QBuffer>
#include <QTimer>
#include <QDesktopServices>
#include <QFileDialog>
#include <QPainter>
#include <QHeaderView>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QLineEdit>
#include <QMenu>
#include <QSplitter>
#include <QStackedWidget>
#include <QToolBar>
#include <QTreeView>
#include <QVBoxLayout>
#include <QtTest>

using TestSupport::MessageRecorder;

class TestModuleFrame : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Opened on m_dir in init and released in cleanup, so every case starts from a data module of
    // its own.
    std::unique_ptr<TDataMod> m_data;
    std::unique_ptr<QWidget> m_host; // stands in for the main window's client area

    // The collection file in m_dir that stored() opens a second connection on.
    QString dbPath() const { return m_dir.filePath("collection.mdb"); }

    // A view of type id, shown in the host window the way the main window shows it.
    TModuleFrame* showView(const QString& id)
    {
        // The view of type id, opened on m_data and shown inside m_host.
        return TestSupport::ShowModuleView(*m_data, *m_host, id);
    }

    // Appends count movies. Record i gets rec_id 100 + i, the title "Movie " with i as two
    // zero-padded digits, the year 1950 + i and the genre Drama, Comedy or Crime in turn. For
    // example, i = 4 gives rec_id 104, "Movie 04", 1954 and Comedy.
    void addMovies(int count)
    {
        m_data->EnsureRecordTable("Movie");
        TDbRecordset rs(m_data->Conn);
        rs.Open("SELECT * FROM [personal_Movie]");
        for (int i = 0; i < count; ++i) {
            rs.Append();
            rs.SetFieldValue("rec_id", 100 + i);
            // Padding to two digits keeps the title order equal to the number order for counts up
            // to 100.
            rs.SetFieldValue("Title", QStringLiteral("Movie %1").arg(i, 2, 10, QLatin1Char('0')));
            rs.SetFieldValue("Year", 1950 + i);
            rs.SetFieldValue("Genre", QStringList({"Drama", "Comedy", "Crime"}).at(i % 3));
            rs.Post();
        }
    }

    // Reads one value through a fresh connection of its own. The result is what the file holds,
    // not a pending edit of the view. When the query returns no row, the string "<no row>" is
    // returned instead.
    QVariant stored(const QString& sql, const QString& column) const
    {
        TDbConnection conn;
        conn.SetConnectionString("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + dbPath());
        conn.Open();
        TDbReader r(conn, sql);
        return r.Next() ? r.Value(column) : QVariant(QStringLiteral("<no row>"));
    }

    // Adds an enabled custom type whose name field is "Name", with no picture field, the editor on
    // the right and size 0. fieldsAndTypes is a list of field:type pairs separated by commas; each
    // becomes a schema row that is shown in the grid at width 80. Its editor and grid position are
    // both its index, so "Name:ShortText,ISBN:ShortText" puts Name at 0 and ISBN at 1.
    void addModule(const QString& id, const QString& caption, const QString& fieldsAndTypes)
    {
        m_data->Conn.Execute(QStringLiteral("INSERT INTO [module] (m_id, m_caption, m_count, m_enabled, m_custom, m_name_field, m_image_field, m_ctl_align, m_ctl_size) "
                                            "VALUES (\"%1\", \"%2\", 0, Yes, Yes, \"Name\", \"\", \"R\", 0)")
                                 .arg(id, caption));
        int pos = 0;
        for (const QString& pair : fieldsAndTypes.split(',', Qt::SkipEmptyParts)) {
            const QStringList p = pair.split(':');
            m_data->Conn.Execute(QStringLiteral("INSERT INTO [schema] (s_module, s_field, s_type, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width) "
                                                "VALUES (\"%1\", \"%2\", \"%3\", %4, Yes, %4, 80)")
                                     .arg(id, p[0], p[1])
                                     .arg(pos++));
        }
    }

    // Walks the header in visual order from index 1, skipping the indicator section. Each logical
    // section is mapped through FlatColumn to its record column, and hidden sections are left out.
    QStringList visibleColumns(TModuleFrame* view) const
    {
        QStringList names;
        QHeaderView* header = view->RecTV->Header();
        for (int v = 1; v < header->count(); ++v) { // after the indicator
            const int logical = header->logicalIndex(v);
            if (!header->isSectionHidden(logical))
                names << view->RecData->Column(TGroupModel::FlatColumn(logical)).name;
        }
        return names;
    }

    // The view's window made active and the focus put in the editor line of
    // field; null when the window cannot be activated or field has no line.
    QLineEdit* focusEditorLine(TModuleFrame* view, const QString& field)
    {
        // An active window is needed for the keyboard shortcuts and the focus that the callers
        // test. When the window cannot be activated, null is returned so the caller's QVERIFY
        // stops the case.
        m_host->activateWindow();
        if (!QTest::qWaitForWindowActive(m_host.get()))
            return nullptr;
        auto* line = qobject_cast<QLineEdit*>(view->FieldPanel->EditorFor(field));
        if (line)
            line->setFocus();
        return line;
    }

    // The record on the grid's focused row (-1 on a group row or none).
    int gridRow(TModuleFrame* view) const { return view->RecTV->CurrentSourceRow(); }

    // Focuses the record's row in the grid, as a click or a key would.
    void moveGridTo(TModuleFrame* view, int recNo)
    {
        // Maps the record number to its index in the grid. An invalid index means the record has
        // no row there, and the case fails here.
        const QModelIndex index = view->RecTV->Groups()->IndexOfSourceRow(recNo);
        QVERIFY(index.isValid());
        // Setting the current index is the same move the view gets from a click or an arrow key.
        view->RecTV->View()->setCurrentIndex(index);
    }

    // The titles down the grid's rows, group rows as "[group text]".
    QStringList gridTitles(TModuleFrame* view) const
    {
        // Walks the grid with indexBelow, so only rows that can be seen are listed; the children
        // of a collapsed group are skipped. A row whose SourceRow is negative is a group row, and
        // its text is taken from the Title column.
        QStringList out;
        QTreeView* tree = view->RecTV->View();
        const int col = TGroupModel::ViewColumn(view->RecData->FieldIndex("Title"));
        for (QModelIndex i = tree->model()->index(0, 0); i.isValid(); i = tree->indexBelow(i)) {
            const int rec = view->RecTV->Groups()->SourceRow(i);
            out << (rec >= 0 ? view->RecData->Value(rec, view->RecData->FieldIndex("Title")).toString() : "[" + i.siblingAtColumn(col).data().toString() + "]");
        }
        return out;
    }

public slots:
    // Used as the desktop handler for file addresses in printOpensTheReport. It records the
    // address instead of opening it.
    void shellOpened(const QUrl& url) { m_opened << url; }

private:
    QList<QUrl> m_opened; // what Print handed to the desktop

private slots:
    void init()
    {
        // m_dir is made once for the class. Every case opens its data module on that same folder.
        QVERIFY(m_dir.isValid());
        m_data = TestSupport::OpenDataModule(m_dir.path());
        QVERIFY(m_data);
        // The host is given a fixed size of 982 by 663, so the splitter, the scrolling and the
        // card positions work on the same geometry in every run.
        m_host = TestSupport::ViewHost(QSize(982, 663));
    }

    void cleanup()
    {
        m_host.reset();
        m_data.reset();
    }

    void loadsMovies()
    {
        addMovies(3);
        TModuleFrame* view = showView("Movie");
        // The spy is made after the view opened, so it counts only what follows; the refresh below
        // emits exactly one status.
        QSignalSpy status(view, &TModuleFrame::statusChanged);
        QCOMPARE(view->ModuleId, "Movie");
        QCOMPARE(view->ModuleCaption, "Movies");
        QCOMPARE(view->NameField, "Title");
        QCOMPARE(view->ImageField, "Cover");
        QCOMPARE(view->BarcodeField, "UPC");
        QCOMPARE(view->StatusText(), "Movies: 3");
        // Opening writes the number of records it read into the type's module row.
        QCOMPARE(stored("SELECT m_count FROM [module] WHERE m_id = \"Movie\"", "m_count").toInt(), 3);
        QCOMPARE(view->RecData->RecordCount(), 3);
        QCOMPARE(view->RecData->RecNo(), 0);
        QCOMPARE(gridRow(view), 0);
        // The name comes from NameField, which is Title, on the current record.
        QCOMPARE(view->CurrentRecordName(), "Movie 00");

        // The visible columns in their stored order; pictures, long texts and
        // system columns never show; stored widths apply.
        QCOMPARE(visibleColumns(view), QStringList({"Title", "Year", "Format", "Genre", "MPAARating", "Director", "MyRating"}));
        // The width 200 is applied from the schema row of Title.
        QCOMPARE(view->RecTV->ColumnWidth("Title"), 200);
        QCOMPARE(view->RecTV->ColumnCaption("MyRating"), "My Rating");

        QVERIFY(view->aRecFill->isEnabled());
        QVERIFY(view->aModeImage->isEnabled());
        QVERIFY(view->aBarcode->isEnabled());
        // Undo stays off until an edit or a new record is pending.
        QVERIFY(!view->aRecUndo->isEnabled());

        // The refresh emits statusChanged once, with the same status text as before.
        view->RefreshRecords();
        QCOMPARE(status.count(), 1);
        QCOMPARE(status.first().first().toString(), "Movies: 3");
    }

    void emptyTypeShowsTheEmptyGridText()
    {
        TModuleFrame* view = showView("Movie");
        QCOMPARE(view->RecData->RecordCount(), 0);
        // The empty text of the grid names the type's caption in lower case.
        QCOMPARE(view->RecTV->EmptyText(), "<No movies to display. Click the New button to add a new record>");
        QCOMPARE(view->StatusText(), "Movies: 0");
        QCOMPARE(stored("SELECT m_count FROM [module] WHERE m_id = \"Movie\"", "m_count").toInt(), 0);
        // With no current record, the name is empty.
        QCOMPARE(view->CurrentRecordName(), QString());
    }

    // Which commands a type gets, by its id and its columns.
    void commandsByType_data()
    {
        // fields holds field:type pairs for addModule; an empty value means the type already
        // exists in the collection. barcodeField is the expected scan field, and status is the
        // expected status text.
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("fields");
        QTest::addColumn<QString>("barcodeField");
        QTest::addColumn<bool>("fill");
        QTest::addColumn<QString>("status");

        QTest::newRow("Book") << "Book" << "" << "" << "ISBN" << true << "Books: 0";
        QTest::newRow("Wine") << "Wine" << "" << "" << "" << false << "Wine: 0";
        // The lower-case id "book" still finds the Books caption and the ISBN scan field, but Fill
        // stays off.
        QTest::newRow("lower-case id gets no fill") << "book" << "" << "" << "ISBN" << false << "Books: 0";
        // A type with both UPC and ISBN columns scans by ISBN.
        QTest::newRow("both UPC and ISBN scan by ISBN") << "Media" << "Media" << "Name:ShortText,ISBN:ShortText,UPC:ShortText" << "ISBN" << false << "Media: 0";
        // A column named "upc" gives the scan field "UPC".
        QTest::newRow("lower-case upc column") << "Toys" << "Toys" << "Name:ShortText,upc:ShortText" << "UPC" << false << "Toys: 0";
        // With an empty caption, the status shows the id instead.
        QTest::newRow("empty caption shows the id") << "Gadget" << "" << "Name:ShortText" << "" << false << "Gadget: 0";
    }

    void commandsByType()
    {
        QFETCH(QString, id);
        QFETCH(QString, caption);
        QFETCH(QString, fields);
        QFETCH(QString, barcodeField);
        QFETCH(bool, fill);
        QFETCH(QString, status);
        // Only rows that list fields add a custom type; the others use the types already stored.
        if (!fields.isEmpty())
            addModule(id, caption, fields);
        TModuleFrame* view = showView(id);
        QCOMPARE(view->BarcodeField, barcodeField);
        QCOMPARE(view->aBarcode->isEnabled(), !barcodeField.isEmpty());
        QCOMPARE(view->aRecFill->isEnabled(), fill);
        QCOMPARE(view->StatusText(), status);
        // Images is enabled exactly when the type has a picture field.
        QCOMPARE(view->aModeImage->isEnabled(), !view->ImageField.isEmpty());
        QVERIFY(view->RecTV->EmptyText().contains(view->ModuleCaption.toLower()));
    }

    // The grid's focused row and the current record are one.
    void gridAndRecordsMoveTogether()
    {
        addMovies(5);
        TModuleFrame* view = showView("Movie");
        // Focusing row 3 of the grid makes record 3 current and puts its name in
        // CurrentRecordName.
        moveGridTo(view, 3);
        QCOMPARE(view->RecData->RecNo(), 3);
        QCOMPARE(view->CurrentRecordName(), "Movie 03");
        // In the other direction, moving the record moves the grid's focus and leaves exactly one
        // selected row, on that record.
        view->RecData->SetRecNo(1);
        QCOMPARE(gridRow(view), 1);
        QCOMPARE(view->RecTV->View()->selectionModel()->selectedRows().size(), 1);
        QCOMPARE(view->RecTV->Groups()->SourceRow(view->RecTV->View()->selectionModel()->selectedRows().first()), 1);
    }

    // Typing into the editor and moving on stores the record with rec_dirty
    // set and cleared values as nulls; the count is written after the store.
    void editingAndMovingStores()
    {
        addMovies(3);
        TModuleFrame* view = showView("Movie");
        auto* title = qobject_cast<QLineEdit*>(view->FieldPanel->EditorFor("Title"));
        auto* year = qobject_cast<QLineEdit*>(view->FieldPanel->EditorFor("Year"));
        QVERIFY(title && year);
        QCOMPARE(title->text(), "Movie 00");
        // selectAll followed by typing replaces the whole title. Backspace on the selected year
        // empties it, and the emptied value is stored as null.
        title->selectAll();
        QTest::keyClicks(title, "Alien");
        year->selectAll();
        QTest::keyClick(year, Qt::Key_Backspace);
        // The first change typed into the editor puts the record set in edit and enables Undo.
        QCOMPARE(view->RecData->state(), TDbRecordset::dsEdit);
        QVERIFY(view->aRecUndo->isEnabled());

        // Moving to another row stores the pending edit and returns the record set to browse.
        moveGridTo(view, 2);
        QCOMPARE(view->RecData->state(), TDbRecordset::dsBrowse);
        QVERIFY(!view->aRecUndo->isEnabled());
        QCOMPARE(stored("SELECT * FROM personal_movie WHERE rec_id = 100", "Title").toString(), "Alien");
        QVERIFY(stored("SELECT * FROM personal_movie WHERE rec_id = 100", "Year").isNull());
        // rec_dirty is set only on the stored record; rec_id 101, never edited, keeps a null.
        QCOMPARE(stored("SELECT * FROM personal_movie WHERE rec_id = 100", "rec_dirty").toBool(), true);
        QVERIFY(stored("SELECT * FROM personal_movie WHERE rec_id = 101", "rec_dirty").isNull());
        // The editor follows the newly focused record.
        QCOMPARE(title->text(), "Movie 02");
    }

    // A store the database refuses keeps the edit and the record, and says why.
    void refusedStoreKeepsTheEdit()
    {
        addMovies(3);
        MessageRecorder messages;
        TModuleFrame* view = showView("Movie");
        // The new rec_id collides with rec_id 101 of the second movie, so the database refuses the
        // store that the move below starts.
        view->RecData->SetFieldValue("rec_id", 101); // taken by the second movie
        view->RecData->SetFieldValue("Title", "Typed, not lost");
        moveGridTo(view, 2);
        // QTRY_COMPARE waits until the single message has been shown.
        QTRY_COMPARE(messages.texts.size(), 1);
        // The refused store cancels the move. Record and grid stay on row 0, the edit stays
        // pending with the typed title, and the file still holds the old title.
        QCOMPARE(view->RecData->RecNo(), 0);
        QCOMPARE(gridRow(view), 0);
        QCOMPARE(view->RecData->state(), TDbRecordset::dsEdit);
        QCOMPARE(view->RecData->FieldText("Title"), "Typed, not lost");
        QCOMPARE(stored("SELECT * FROM personal_movie WHERE rec_id = 100", "Title").toString(), "Movie 00");

        // Hiding the view stores the edit first; refused, the view stays shown.
        QVERIFY_THROWS_EXCEPTION(Exception, view->HideView());
        QVERIFY(view->isVisible());
        // Once the edit is undone, there is nothing to store and the view can hide.
        view->RecUndo();
        QCOMPARE(view->RecData->FieldText("Title"), "Movie 00");
        view->HideView();
        QVERIFY(!view->isVisible());
    }

    void refreshReadsAgainAndFocusesTheFirstRow()
    {
        addMovies(3);
        TModuleFrame* view = showView("Movie");
        moveGridTo(view, 2);
        // The pending title on row 2 (rec_id 102) is stored by the refresh. The row inserted
        // behind the view's back appears because the refresh reads the table again.
        view->RecData->SetFieldValue("Title", "Changed");
        m_data->Conn.Execute("INSERT INTO personal_movie (rec_id, Title) VALUES (7, \"Added elsewhere\")");
        view->RefreshRecords();
        QCOMPARE(view->RecData->RecordCount(), 4);
        // The refresh focuses the first grid row, and "Added elsewhere" sorts before every "Movie"
        // title.
        QCOMPARE(view->CurrentRecordName(), "Added elsewhere"); // first by title
        QCOMPARE(gridRow(view), view->RecData->RecNo());
        QCOMPARE(view->RecTV->View()->currentIndex().row(), 0);
        QCOMPARE(view->StatusText(), "Movies: 4");
        QCOMPARE(stored("SELECT * FROM personal_movie WHERE rec_id = 102", "Title").toString(), "Changed");
        // The columns keep their layout through the re-read.
        QCOMPARE(visibleColumns(view).first(), "Title");
        QCOMPARE(view->RecTV->ColumnWidth("Title"), 200);
    }

    // New gives a fresh id and the defaults; Undo drops it; Save stores it.
    void newUndoAndSave()
    {
        addMovies(2);
        TModuleFrame* view = showView("Movie");
        // New appends a record in insert state at the end: with two movies it is record 2, and the
        // grid focuses that row.
        view->RecNew();
        QCOMPARE(view->RecData->state(), TDbRecordset::dsInsert);
        QCOMPARE(view->RecData->RecordCount(), 3);
        QCOMPARE(gridRow(view), 2);
        const qlonglong id = view->RecData->FieldValue("rec_id").toLongLong();
        // The new id lies between 0 and 2147483646.
        QVERIFY(id >= 0 && id <= 2147483646);
        QCOMPARE(view->RecData->FieldValue("Owned").toBool(), true); // s_default True
        // Undo on an inserted record removes it, and the count goes back to 2.
        view->RecUndo();
        QCOMPARE(view->RecData->RecordCount(), 2);
        QCOMPARE(view->StatusText(), "Movies: 2");

        view->RecNew();
        view->RecData->SetFieldValue("Title", "Zardoz");
        // Save stores the new record. The count in the status and in the module row rises to 3,
        // and the stored row has rec_dirty set.
        view->RecSave();
        QCOMPARE(view->RecData->state(), TDbRecordset::dsBrowse);
        QCOMPARE(view->StatusText(), "Movies: 3");
        QCOMPARE(stored("SELECT m_count FROM [module] WHERE m_id = \"Movie\"", "m_count").toInt(), 3);
        const QString sql = QStringLiteral("SELECT * FROM personal_movie WHERE Title = \"Zardoz\"");
        QCOMPARE(stored(sql, "rec_dirty").toBool(), true);
        QCOMPARE(stored(sql, "Owned").toBool(), true);
    }

    void deleteAsksByName()
    {
        addMovies(3);
        MessageRecorder messages;
        TModuleFrame* view = showView("Movie");
        moveGridTo(view, 1);
        // The recorder answers the question box with No, so the record stays.
        messages.answer = QMessageBox::No;
        view->RecDelete();
        // The question names the record by its name field, in double quotes.
        QCOMPARE(messages.texts, QStringList{"Delete \"Movie 01\"?"});
        QCOMPARE(view->RecData->RecordCount(), 3);
        messages.answer = QMessageBox::Yes;
        view->RecDelete();
        QCOMPARE(view->RecData->RecordCount(), 2);
        // After the delete, the record of the next row becomes current, and the new count is
        // written to the module row.
        QCOMPARE(view->CurrentRecordName(), "Movie 02"); // the row that followed
        QCOMPARE(view->StatusText(), "Movies: 2");
        QCOMPARE(stored("SELECT COUNT(*) AS n FROM personal_movie", "n").toInt(), 2);
    }

    void importRoutes_data()
    {
        QTest::addColumn<QString>("file");
        // A route of -1 means ImportRouteFor throws, with message as the expected text.
        QTest::addColumn<int>("route"); // -1: refused
        QTest::addColumn<QString>("message");
        // Extensions are matched whatever their case: .CSV and .txt take the delimited route, .mdb
        // and .ACCDB the database route.
        QTest::newRow("csv in capitals") << "/home/me/data.CSV" << int(TModuleFrame::TImportRoute::Delimited) << "";
        QTest::newRow("txt") << "/home/me/list.txt" << int(TModuleFrame::TImportRoute::Delimited) << "";
        QTest::newRow("mdb") << "/home/me/old.mdb" << int(TModuleFrame::TImportRoute::Database) << "";
        QTest::newRow("accdb") << "/home/me/new.ACCDB" << int(TModuleFrame::TImportRoute::Database) << "";
        // A collection kept under another name is still known as a database.
        QTest::newRow("database by content") << m_dir.filePath("friend.data") << int(TModuleFrame::TImportRoute::Database) << "";
        QTest::newRow("access file by content") << TestSupport::fixturePath("access/assets.accdb") << int(TModuleFrame::TImportRoute::Database) << "";
        // The refusal names the file without its folder.
        QTest::newRow("xls") << "/home/me/data.xls" << -1 << "data.xls does not have a supported file extension.";
        QTest::newRow("no extension") << "/home/me/data" << -1 << "data does not have a supported file extension.";
    }

    void importRoutes()
    {
        QFETCH(QString, file);
        QFETCH(int, route);
        QFETCH(QString, message);
        // The "friend.data" row needs a real file. The collection template is copied under that
        // name, so the route has to be decided from the file's content.
        if (file.endsWith("friend.data"))
            QVERIFY(QFile::copy(TestSupport::templatePath(), file));
        // A refused file throws. The row must then expect -1 and the same message, and a thrown
        // exception skips the QCOMPARE above.
        try {
            const int got = int(TModuleFrame::ImportRouteFor(file));
            QCOMPARE(got, route);
        } catch (const Exception& e) {
            QCOMPARE(route, -1);
            QCOMPARE(e.message(), message);
        }
    }

    // The placement stored in the module row is applied, changed by the
    // commands and written back when the view closes.
    void editorPlacement_data()
    {
        QTest::addColumn<QString>("align");
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("expectedAlign");
        QTest::addColumn<int>("expectedSize");
        // Only "B" gives the bottom; "R" and anything else, the lower-case "b" included, give the
        // right. The size is kept as stored.
        QTest::newRow("bottom 180") << "B" << 180 << int(TEditorAlign::Bottom) << 180;
        QTest::newRow("right 300") << "R" << 300 << int(TEditorAlign::Right) << 300;
        QTest::newRow("anything else is the right") << "b" << 320 << int(TEditorAlign::Right) << 320;
    }

    void editorPlacement()
    {
        QFETCH(QString, align);
        QFETCH(int, size);
        QFETCH(int, expectedAlign);
        QFETCH(int, expectedSize);
        // The placement is written into the module row before the view opens and reads it.
        m_data->Conn.Execute(QStringLiteral("UPDATE [module] SET m_ctl_align = \"%1\", m_ctl_size = %2 WHERE m_id = \"Movie\"").arg(align).arg(size));
        TModuleFrame* view = showView("Movie");
        // The view must be exposed so the splitter has real sizes before EditorSize is read.
        QVERIFY(QTest::qWaitForWindowExposed(m_host.get()));
        QCOMPARE(int(view->EditorAlign()), expectedAlign);
        QCOMPARE(view->EditorSize(), expectedSize);

        // Bottom lays the splitter out vertically and Right horizontally; each command applies at
        // once.
        view->aAlignBottom->trigger();
        QCOMPARE(view->EditorAlign(), TEditorAlign::Bottom);
        QCOMPARE(view->Splitter1->orientation(), Qt::Vertical);
        view->aAlignRight->trigger();
        QCOMPARE(view->EditorAlign(), TEditorAlign::Right);
        QCOMPARE(view->Splitter1->orientation(), Qt::Horizontal);
        view->aAlignBottom->trigger();
        // The size is read after the last switch to the bottom. CloseView writes "B" and this size
        // back to the module row and closes the record set.
        const int height = view->EditorSize();
        view->CloseView();
        QCOMPARE(stored("SELECT * FROM [module] WHERE m_id = \"Movie\"", "m_ctl_align").toString(), "B");
        QCOMPARE(stored("SELECT * FROM [module] WHERE m_id = \"Movie\"", "m_ctl_size").toInt(), height);
        QVERIFY(!view->RecData->Active());
    }

    // The keyboard reaches the shown view only, even while an editor control
    // has the focus and would take the key for itself.
    void shortcutsActOnTheShownView()
    {
        addMovies(3);
        // A hidden Book view exists next to the shown Movie view, so the keys below must reach
        // only the shown one.
        TModuleFrame* hidden = showView("Book");
        hidden->HideView();
        TModuleFrame* view = showView("Movie");
        QLineEdit* title = focusEditorLine(view, "Title");
        QVERIFY(title);
        QTest::keyClicks(title, " changed");
        QCOMPARE(view->RecData->state(), TDbRecordset::dsEdit);
        // Ctrl+Z inside the editor line runs the view's Undo. The record returns to browse and the
        // line shows the stored title again.
        QTest::keyClick(title, Qt::Key_Z, Qt::ControlModifier); // Undo, not the line's own undo
        QCOMPARE(view->RecData->state(), TDbRecordset::dsBrowse);
        QCOMPARE(title->text(), "Movie 00");

        // Ctrl+N adds a record to the shown view only; the hidden Book view stays in browse.
        QTest::keyClick(view->RecTV, Qt::Key_N, Qt::ControlModifier);
        QCOMPARE(view->RecData->state(), TDbRecordset::dsInsert);
        QCOMPARE(hidden->RecData->state(), TDbRecordset::dsBrowse);
        // Ctrl+Z while inserting drops the new record, leaving 3.
        QTest::keyClick(view->RecTV, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(view->RecData->RecordCount(), 3);

        m_data->Conn.Execute("INSERT INTO personal_movie (rec_id, Title) VALUES (7, \"Added elsewhere\")");
        // F5 re-reads the shown view, which picks up the inserted row; the hidden view keeps its
        // count of 0.
        QTest::keyClick(view->RecTV, Qt::Key_F5);
        QCOMPARE(view->RecData->RecordCount(), 4);
        QCOMPARE(hidden->RecData->RecordCount(), 0);
    }

    // Escape in the editor undoes the pending edit (Ctrl+Z still does);
    // Delete in the grid, table or cards, asks and deletes. Neither key
    // reaches further than its own place: Delete in an editor line deletes a
    // character, Escape in the grid does nothing.
    void desktopKeys()
    {
        addMovies(3);
        TModuleFrame* view = showView("Movie");
        QLineEdit* title = focusEditorLine(view, "Title");
        QVERIFY(title);
        // End, the typed text, Home, then Delete: the line removes its first character and turns
        // "Movie 00 changed" into "ovie 00 changed", and the record is in edit.
        QTest::keyClick(title, Qt::Key_End);
        QTest::keyClicks(title, " changed");
        QTest::keyClick(title, Qt::Key_Home);
        QTest::keyClick(title, Qt::Key_Delete);
        QCOMPARE(title->text(), "ovie 00 changed"); // the line's own Delete
        QCOMPARE(view->RecData->state(), TDbRecordset::dsEdit);
        // Escape undoes the whole pending edit; the file keeps "Movie 00".
        QTest::keyClick(title, Qt::Key_Escape);
        QCOMPARE(view->RecData->state(), TDbRecordset::dsBrowse);
        QCOMPARE(title->text(), "Movie 00");
        QCOMPARE(stored("SELECT * FROM personal_movie WHERE rec_id = 100", "Title").toString(), "Movie 00");

        // A new record: Escape drops it.
        view->RecNew();
        // The typing goes to the first editor control of the new record, and Escape then drops
        // that record.
        QTest::keyClicks(view->FirstEditor(), "Typed");
        QTest::keyClick(view->FirstEditor(), Qt::Key_Escape);
        QCOMPARE(view->RecData->RecordCount(), 3);

        MessageRecorder messages;
        messages.answer = QMessageBox::No;
        moveGridTo(view, 0);
        view->RecTV->setFocus();
        // With the grid focused and nothing pending, Escape changes nothing.
        QTest::keyClick(view->RecTV->View(), Qt::Key_Escape);
        QCOMPARE(view->RecData->RecordCount(), 3);
        // Delete in the grid asks about the focused record by name. The first answer is No, the
        // second Yes.
        QTest::keyClick(view->RecTV->View(), Qt::Key_Delete);
        QCOMPARE(messages.texts, QStringList{"Delete \"Movie 00\"?"});
        QCOMPARE(view->RecData->RecordCount(), 3); // No keeps it
        messages.answer = QMessageBox::Yes;
        QTest::keyClick(view->RecTV->View(), Qt::Key_Delete);
        QCOMPARE(view->RecData->RecordCount(), 2);
        QCOMPARE(stored("SELECT * FROM personal_movie WHERE rec_id = 100", "Title").toString(), "<no row>");

        // The card view is focused, and its Delete asks the same question. The third question gets
        // Yes and leaves one record.
        view->SetMode(true);
        view->RecIV->setFocus();
        QTest::keyClick(view->RecIV, Qt::Key_Delete);
        QCOMPARE(view->RecData->RecordCount(), 1);
        QCOMPARE(messages.texts.size(), 3);
        // The commands' own shortcuts are Ctrl+D and Ctrl+Z; the Delete and Escape keys above act
        // besides them.
        QCOMPARE(view->aRecDelete->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_D));
        QCOMPARE(view->aRecUndo->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Z));
    }

    // The toolbar that the main window merges: menus by caption, then the buttons.
    void schemaNumbers(const QString& field, QVariantList& out) const
    {
        // Appends five values of the field's schema row, always in this order: visible (0),
        // position (1), group (2), width (3) and sort (4). The cases below index by these numbers.
        for (const char* column : {"s_grid_visible", "s_grid_pos", "s_grid_group", "s_grid_width", "s_grid_sort"})
            out << stored(QStringLiteral("SELECT * FROM [schema] WHERE s_module = \"Movie\" AND s_field = \"%1\"").arg(field), column);
    }

    // The layout the user made reaches the schema rows when the view closes
    // and comes back in the next view of the type.
    void layoutSurvivesCloseAndReopen()
    {
        addMovies(6);
        TModuleFrame* view = showView("Movie");
        TGridView* grid = view->RecTV;
        // Hides Director, groups by Format, sorts by Title ascending and then Year descending,
        // widens Year to 123 and moves Genre to place 1.
        grid->SetColumnVisible("Director", false);
        grid->GroupBy("Format");
        grid->SetSortSequence({{"Title", Qt::AscendingOrder}, {"Year", Qt::DescendingOrder}});
        grid->SetColumnWidth("Year", 123);
        grid->MoveColumn("Genre", 1);
        // Fields and sort are captured before closing, so what the reopened view shows can be
        // compared with them.
        const QStringList fields = grid->ColumnFields();
        const auto sort = grid->SortSequence();
        QCOMPARE(fields.indexOf("Genre"), 1);

        // CloseView writes the layout into the schema rows. The closed view is deleted, and
        // showView then makes a new one.
        view->CloseView();
        delete view;
        QVariantList director, format, year, genre, title;
        schemaNumbers("Director", director);
        schemaNumbers("Format", format);
        schemaNumbers("Year", year);
        schemaNumbers("Genre", genre);
        schemaNumbers("Title", title);
        QCOMPARE(director.at(0).toBool(), false);
        // The group value is the grouping level: 0 for the first, -1 when not grouped.
        QCOMPARE(format.at(2).toInt(), 0);                // grouped, first level
        QCOMPARE(genre.at(2).toInt(), -1);                // not grouped
        QCOMPARE(genre.at(1).toInt(), 1);                 // position
        QVERIFY(genre.at(4).isNull());                    // not sorted
        QCOMPARE(year.at(3).toInt(), 123);                // width
        // The sort value is the key's place counted from 1, negative for descending, and null when
        // the column is not sorted. Here Title ascending gives 1 and Year descending gives -2.
        QCOMPARE(year.at(4).toInt(), -(sort.indexOf({"Year", Qt::DescendingOrder}) + 1));
        QCOMPARE(title.at(4).toInt(), sort.indexOf({"Title", Qt::AscendingOrder}) + 1);
        QCOMPARE(title.at(1).toInt(), 0);
        // Positions are the columns' places, 0 to n - 1.
        for (int i = 0; i < fields.size(); ++i) {
            QVariantList row;
            schemaNumbers(fields[i], row);
            QCOMPARE(row.at(1).toInt(), i);
        }

        // The reopened view reads the same rows back: order, hidden column, grouping, sort and
        // width.
        view = showView("Movie");
        grid = view->RecTV;
        QCOMPARE(grid->ColumnFields(), fields);
        QVERIFY(!grid->IsColumnVisible("Director"));
        QCOMPARE(grid->GroupFields(), QStringList{"Format"});
        QCOMPARE(grid->SortSequence(), sort);
        QCOMPARE(grid->ColumnWidth("Year"), 123);
        QVERIFY(!visibleColumns(view).contains("Director"));
        QVERIFY(!visibleColumns(view).contains("Format")); // grouped columns leave the header
        QCOMPARE(visibleColumns(view).mid(0, 2), QStringList({"Title", "Genre"}));
        QCOMPARE(year.at(4).toInt(), -2); // the second key, descending
    }

    // A field added later (stored at position 999) comes last; out-of-range
    // positions, zero or negative widths and a sort value of 0 still make a
    // usable grid.
    void storedPositionsAndOddValues()
    {
        // Adds Shelf at position 999. Year gets position -5, width 0 and sort 0; Genre gets
        // position 5000 and width -10; Title gets sort 0.
        m_data->Conn.Execute("INSERT INTO [schema] (s_module, s_field, s_type, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width) "
                             "VALUES (\"Movie\", \"Shelf\", \"ShortText\", 2, Yes, 999, 60)");
        m_data->Conn.Execute("UPDATE [schema] SET s_grid_pos = -5, s_grid_width = 0, s_grid_sort = 0 WHERE s_module = \"Movie\" AND s_field = \"Year\"");
        m_data->Conn.Execute("UPDATE [schema] SET s_grid_pos = 5000, s_grid_width = -10 WHERE s_module = \"Movie\" AND s_field = \"Genre\"");
        m_data->Conn.Execute("UPDATE [schema] SET s_grid_sort = 0 WHERE s_module = \"Movie\" AND s_field = \"Title\"");
        addMovies(4);
        TModuleFrame* view = showView("Movie");
        TGridView* grid = view->RecTV;
        const QStringList fields = grid->ColumnFields();
        // Rows go in the order of their positions: Year (-5) to the first
        // place, then Title (0) in front of it.
        QCOMPARE(fields.mid(0, 2), QStringList({"Title", "Year"}));
        QCOMPARE(fields.last(), "Genre");
        QCOMPARE(fields.at(fields.size() - 2), "Shelf"); // 999 after the others, before 5000
        // Zero and negative widths fall back to DefaultWidth.
        QCOMPARE(grid->ColumnWidth("Year"), TGridView::DefaultWidth);
        QCOMPARE(grid->ColumnWidth("Genre"), TGridView::DefaultWidth);
        // A sort value of 0 counts as not sorted, so the sequence is empty.
        QVERIFY(grid->SortSequence().isEmpty());
        QCOMPARE(grid->View()->model()->rowCount(), 4);
        moveGridTo(view, 2);
        QCOMPARE(view->CurrentRecordName(), "Movie 02");
        // Closing writes the positions again as places 0 to n - 1: Shelf goes to its index and
        // Year to 1. Year's sort of 0 is written back as null.
        view->CloseView();
        QVariantList shelf;
        schemaNumbers("Shelf", shelf);
        QCOMPARE(shelf.at(1).toInt(), fields.size() - 2);
        QVariantList year;
        schemaNumbers("Year", year);
        QCOMPARE(year.at(1).toInt(), 1);
        QVERIFY(year.at(4).isNull());
    }

    // A type stored grouped opens on the grid's first row with only its group open.
    void groupedTypeOpensOnTheFirstRow()
    {
        // Grouping by Genre at level 0. The groups come in the order Comedy, Crime, Drama, and the
        // first row of Comedy is Movie 01 (i = 1).
        m_data->Conn.Execute("UPDATE [schema] SET s_grid_group = 0 WHERE s_module = \"Movie\" AND s_field = \"Genre\"");
        addMovies(6);
        TModuleFrame* view = showView("Movie");
        QCOMPARE(view->CurrentRecordName(), "Movie 01"); // Comedy comes first
        QTreeView* tree = view->RecTV->View();
        QAbstractItemModel* model = tree->model();
        QCOMPARE(model->rowCount(), 3);
        QVERIFY(tree->isExpanded(model->index(0, 0)));
        // Only the first group is open. Drama, which holds record 0, stays closed.
        QVERIFY(!tree->isExpanded(model->index(2, 0))); // Drama, the first record's group
        QCOMPARE(tree->currentIndex().parent(), model->index(0, 0));
    }

    // A filter change focuses the first record shown, its group opened, as
    // on opening; when nothing matches the editor shows no record, and the
    // next match brings it back.
    void filterFocusesTheFirstMatch()
    {
        // Same grouping as above; the filter command is then switched on.
        m_data->Conn.Execute("UPDATE [schema] SET s_grid_group = 0 WHERE s_module = \"Movie\" AND s_field = \"Genre\"");
        addMovies(6);
        TModuleFrame* view = showView("Movie");
        QTreeView* tree = view->RecTV->View();
        QAbstractItemModel* model = tree->model();
        auto* title = qobject_cast<QLineEdit*>(view->FieldPanel->EditorFor("Title"));
        QVERIFY(title);
        QCOMPARE(view->CurrentRecordName(), "Movie 01");
        view->aGridFilter->trigger();

        // "5" is in no title but Movie 05, which is i = 5 and thus Crime. One group remains; it is
        // opened, and its row becomes current.
        view->RecTV->SetFilterText("Title", "5"); // only in Crime, a closed group
        QCOMPARE(model->rowCount(), 1);
        QCOMPARE(view->CurrentRecordName(), "Movie 05");
        QCOMPARE(gridRow(view), 5);
        QVERIFY(tree->isExpanded(model->index(0, 0)));
        QCOMPARE(title->text(), "Movie 05");

        // When nothing matches, the editor shows no record: its lines are empty and disabled, and
        // there is no question to ask for a delete.
        view->RecTV->SetFilterText("Title", "zz");
        QCOMPARE(model->rowCount(), 0);
        QVERIFY(view->FieldPanel->NoRecordShown());
        QCOMPARE(title->text(), "");
        QVERIFY(!title->isEnabled());
        QCOMPARE(view->DeleteQuestion(), QString()); // nothing to delete either

        // Clearing the text focuses the first row again, Movie 01 in Comedy.
        view->RecTV->SetFilterText("Title", "");
        QCOMPARE(view->CurrentRecordName(), "Movie 01"); // the first row again
        QVERIFY(!view->FieldPanel->NoRecordShown());
        QCOMPARE(title->text(), "Movie 01");
        QVERIFY(title->isEnabled());

        // Off with nothing matching: every record shows, the editor shows one again.
        view->RecTV->SetFilterText("Title", "zz");
        view->aGridFilter->trigger();
        QVERIFY(!view->FieldPanel->NoRecordShown());
        QCOMPARE(title->text(), view->CurrentRecordName());
        QVERIFY(gridRow(view) >= 0);
    }

    void exportStatement()
    {
        addMovies(2);
        TModuleFrame* view = showView("Movie");
        // Only Title and Year are left shown.
        for (const QString& field : view->RecTV->ColumnFields())
            view->RecTV->SetColumnVisible(field, field == "Title" || field == "Year");
        view->RecTV->SetSortSequence({{"Year", Qt::DescendingOrder}, {"Title", Qt::AscendingOrder}});
        // Columns are in bracketed names in grid order. ORDER BY follows the sort sequence on a
        // second line, with DESC for descending and no keyword for ascending. An empty sequence
        // leaves out the ORDER BY line.
        QCOMPARE(view->BuildExportQuery(), "SELECT [Title], [Year] FROM personal_Movie\nORDER BY [Year] DESC, [Title]");
        view->RecTV->SetSortSequence({});
        QCOMPARE(view->BuildExportQuery(), "SELECT [Title], [Year] FROM personal_Movie");
    }

    // A type opened with its stored layout exports what the command-line
    // export reads from the same rows: shown columns, positions, sort keys.
    void exportStatementMatchesTheStoredLayout()
    {
        // Genre grouped, Format hidden, Year moved last with sort -1 (first key, descending), and
        // Title as the second key.
        m_data->Conn.Execute("UPDATE [schema] SET s_grid_group = 0 WHERE s_module = \"Movie\" AND s_field = \"Genre\"");
        m_data->Conn.Execute("UPDATE [schema] SET s_grid_visible = No WHERE s_module = \"Movie\" AND s_field = \"Format\"");
        m_data->Conn.Execute("UPDATE [schema] SET s_grid_pos = 999, s_grid_sort = -1 WHERE s_module = \"Movie\" AND s_field = \"Year\"");
        m_data->Conn.Execute("UPDATE [schema] SET s_grid_sort = 2 WHERE s_module = \"Movie\" AND s_field = \"Title\"");
        addMovies(2);
        TModuleFrame* view = showView("Movie");
        // This local stored shadows the member function of the same name for the rest of the case.
        // The statement is built straight from the schema rows, with no view involved.
        const QString stored = ReadStoredGridLayout(m_data->Conn, "Movie").Statement("Movie");
        QCOMPARE(view->BuildExportQuery(), stored);
        // Grouped Genre and hidden Format are left out, Year comes last because of its position
        // 999, and the sort follows the stored keys.
        QCOMPARE(stored, "SELECT [Title], [MPAARating], [Director], [MyRating], [Year] FROM personal_Movie\nORDER BY [Year] DESC, [Title]");
    }

    // Export through its dialog: the grid's shown columns in its sort order,
    // every record whatever the filter shows; the format of the extension,
    // or of the chosen filter when the extension is neither.
    void exportCommand_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QByteArray>("content");
        // Text export is tab-separated with CR LF line ends and a header line. The rows follow the
        // sort, Year descending, and all three appear despite the filter.
        const QByteArray text = "Title\tYear\r\nMovie 02\t1952\r\nMovie 01\t1951\r\nMovie 00\t1950\r\n";
        const QByteArray xmlEnd = "<Column Name=\"Year\" Type=\"Integer\" />\r\n</Columns><Records>"
                                  "<Record Title=\"Movie 02\" Year=\"1952\" />\r\n<Record Title=\"Movie 01\" Year=\"1951\" />\r\n"
                                  "<Record Title=\"Movie 00\" Year=\"1950\" />\r\n</Records></Collection>";
        QTest::newRow("txt") << "movies.txt" << "Text Files (*.txt)" << text;
        // An .xml name writes XML under the text filter. A .csv name follows the chosen filter. A
        // name without an extension gets .txt and the text format.
        QTest::newRow("xml under the text filter") << "movies.xml" << "Text Files (*.txt)" << xmlEnd;
        QTest::newRow("csv under the xml filter") << "movies.csv" << "XML Files (*.xml)" << xmlEnd;
        QTest::newRow("csv under the text filter") << "movies.csv" << "Text Files (*.txt)" << text;
        QTest::newRow("no extension takes .txt") << "movies" << "XML Files (*.xml)" << text;
    }

    void exportCommand()
    {
        QFETCH(QString, file);
        QFETCH(QString, filter);
        QFETCH(QByteArray, content);
        addMovies(3);
        TModuleFrame* view = showView("Movie");
        for (const QString& field : view->RecTV->ColumnFields())
            view->RecTV->SetColumnVisible(field, field == "Title" || field == "Year");
        view->RecTV->SetSortSequence({{"Year", Qt::DescendingOrder}});
        view->aGridFilter->trigger();
        // The filter leaves only Movie 01 shown, but the export still writes every record.
        view->RecTV->SetFilterText("Title", "Movie 01");
        const QString path = m_dir.filePath(file);
        bool dialogSeen = false;
        // Runs once inside the modal loop of the file dialog. When no file dialog is active at
        // that moment, it does nothing and dialogSeen stays false.
        QTimer::singleShot(0, this, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            // The dialog must be the one named ExportDlg, and it must be in save mode.
            dialogSeen = dialog->objectName() == "ExportDlg" && dialog->acceptMode() == QFileDialog::AcceptSave;
            dialog->selectNameFilter(filter);
            dialog->selectFile(path);
            static_cast<QDialog*>(dialog)->accept(); // as the Save button does
        });
        MessageRecorder messages;
        view->aExport->trigger();
        QVERIFY(dialogSeen);
        // The file name without an extension is written with ".txt" added.
        const QString written = file == "movies" ? path + ".txt" : path;
        QCOMPARE(messages.texts, QStringList({"Export saved to " + written}));
        QFile result(written);
        QVERIFY(result.open(QIODevice::ReadOnly));
        const QByteArray bytes = result.readAll();
        // For the XML rows only the ending is compared; the bytes are printed when the comparison
        // fails.
        QVERIFY2(bytes == content || (content.startsWith("<Column") && bytes.endsWith(content)), bytes.constData());
    }

    void exportFailureShowsTheErrorOnly()
    {
        addMovies(1);
        TModuleFrame* view = showView("Movie");
        // With every column hidden, ExportFile throws an Exception whose message contains "syntax
        // error", shows no message and creates no file.
        for (const QString& field : view->RecTV->ColumnFields())
            view->RecTV->SetColumnVisible(field, false);
        MessageRecorder messages;
        try {
            view->ExportFile(m_dir.filePath("none.txt"), TExportFormat::Text);
            QFAIL("no failure raised");
        } catch (const Exception& e) {
            QVERIFY2(e.message().contains("syntax error"), qPrintable(e.message()));
        }
        QCOMPARE(messages.texts, QStringList());
        QVERIFY(!QFileInfo::exists(m_dir.filePath("none.txt")));
    }

    // Print writes report.xsl and report.xml in the Temp folder, makes
    // report.html from them and opens that; nothing is said.
    void printOpensTheReport()
    {
        addMovies(2);
        TModuleFrame* view = showView("Movie");
        for (const QString& field : view->RecTV->ColumnFields())
            view->RecTV->SetColumnVisible(field, field == "Title" || field == "Year" || field == "MyRating");
        view->RecTV->SetSortSequence({{"Title", Qt::DescendingOrder}});
        // File addresses go to shellOpened for the length of Print, so the report is recorded
        // rather than opened.
        QDesktopServices::setUrlHandler("file", this, "shellOpened");
        m_opened.clear();
        MessageRecorder messages;
        view->aPrint->trigger();
        QDesktopServices::unsetUrlHandler("file");
        QCOMPARE(messages.texts, QStringList());
        const QString temp = m_data->TempFolder();
        QCOMPARE(m_opened, QList<QUrl>({QUrl::fromLocalFile(temp + "report.html")}));
        QFile xsl(temp + "report.xsl");
        QVERIFY(xsl.open(QIODevice::ReadOnly));
        // The stylesheet holds one <th> for each shown column, three here.
        QCOMPARE(xsl.readAll().count("<th>"), 3);
        QFile xml(temp + "report.xml");
        QVERIFY(xml.open(QIODevice::ReadOnly));
        QVERIFY(xml.readAll().startsWith("<?xml version=\"1.0\" encoding=\"windows-1252\"?><?xml-stylesheet type=\"text/xsl\" href=\"report.xsl\"?>"));
        QFile html(temp + "report.html");
        QVERIFY(html.open(QIODevice::ReadOnly));
        const QString page = QString::fromUtf8(html.readAll());
        // The page header uses the caption "My Rating", not the field name.
        QVERIFY2(page.contains("<th>My Rating</th>"), qPrintable(page));
        // The rows follow the sort, Title descending, so Movie 01 comes before Movie 00.
        QVERIFY(page.indexOf("<td>Movie 01") >= 0 && page.indexOf("<td>Movie 01") < page.indexOf("<td>Movie 00"));
        QVERIFY(QFileInfo::exists(temp + "report.css"));
    }

    // The Filter command shows the filter row and box and applies what was
    // typed; Images leaves the table filtered, Grid brings the command back on.
    void filterAcrossModes()
    {
        addMovies(6);
        TModuleFrame* view = showView("Movie");
        QVERIFY(QTest::qWaitForWindowExposed(m_host.get()));
        TGridView* grid = view->RecTV;
        // The filter row is hidden until the command is switched on.
        QVERIFY(!grid->FilterRow()->isVisible());
        view->aGridFilter->trigger();
        QVERIFY(view->aGridFilter->isChecked());
        QVERIFY(grid->FilterActive());
        QVERIFY(grid->FilterRow()->isVisible());
        QVERIFY(grid->FilterBox()->isVisible());
        // "Crime" matches i = 2 and i = 5, that is Movie 02 and Movie 05.
        grid->SetFilterText("Genre", "Crime");
        QCOMPARE(gridTitles(view), QStringList({"Movie 02", "Movie 05"}));

        // In Images mode the Filter command is disabled but stays checked, and the table keeps its
        // filter.
        view->aModeImage->trigger();
        QVERIFY(view->ImageMode());
        QVERIFY(!view->aGridFilter->isEnabled());
        QVERIFY(view->aGridFilter->isChecked());
        QVERIFY(grid->FilterActive());
        QCOMPARE(gridTitles(view), QStringList({"Movie 02", "Movie 05"}));

        view->aModeGrid->trigger();
        QVERIFY(!view->ImageMode());
        QVERIFY(view->aGridFilter->isEnabled());
        QVERIFY(view->aGridFilter->isChecked());
        QVERIFY(grid->FilterRow()->isVisible());
        QCOMPARE(gridTitles(view), QStringList({"Movie 02", "Movie 05"}));

        // Off shows all six rows and keeps the criteria; on again applies them once more.
        view->aGridFilter->trigger(); // off: everything shows, the criteria kept
        QVERIFY(!grid->FilterRow()->isVisible());
        QVERIFY(!grid->FilterBox()->isVisible());
        QCOMPARE(gridTitles(view).size(), 6);
        view->aGridFilter->trigger();
        QCOMPARE(gridTitles(view), QStringList({"Movie 02", "Movie 05"}));
    }

    // Images only with a picture field; the card view follows the record and
    // a click on a card moves the record.
    void cardViewFollowsTheRecord()
    {
        addMovies(5);
        TModuleFrame* view = showView("Movie");
        QVERIFY(QTest::qWaitForWindowExposed(m_host.get()));
        moveGridTo(view, 3);
        // The card view takes over the stack and starts on the current record, 3.
        view->SetMode(true);
        QCOMPARE(view->Grid->currentWidget(), static_cast<QWidget*>(view->RecIV));
        QCOMPARE(view->RecIV->CurrentSourceRow(), 3);
        // A click on card 1 makes record 1 current, and back in the grid row 1 has the focus.
        QTest::mouseClick(view->RecIV->viewport(), Qt::LeftButton, {}, view->RecIV->CardRect(1).center());
        QCOMPARE(view->RecData->RecNo(), 1);
        view->SetMode(false);
        QCOMPARE(gridRow(view), 1);

        // With the Book type's picture field emptied, Images is disabled and SetMode(true) leaves
        // the view in grid mode.
        m_data->Conn.Execute("UPDATE [module] SET m_image_field = \"\" WHERE m_id = \"Book\"");
        TModuleFrame* books = showView("Book");
        QVERIFY(!books->aModeImage->isEnabled());
        books->SetMode(true);
        QVERIFY(!books->ImageMode());
    }

    // The wheel moves the record; the context menu's Ungroup undoes grouping.
    void wheelAndUngroup()
    {
        addMovies(4);
        TModuleFrame* view = showView("Movie");
        QVERIFY(QTest::qWaitForWindowExposed(m_host.get()));
        QWidget* viewport = view->RecTV->View()->viewport();
        const QPointF pos(20, 20);
        // One notch down over the grid moves the current record from 0 to 1.
        QWheelEvent down(pos, viewport->mapToGlobal(pos), QPoint(), QPoint(0, -120), Qt::NoButton, {}, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(viewport, &down);
        QCOMPARE(view->RecData->RecNo(), 1);

        // The grid's context menu holds only Ungroup. Its enabled state is set on aboutToShow,
        // which is emitted by hand here.
        QCOMPARE(view->RecTV->GridMenu()->actions(), QList<QAction*>{view->aGridUngroup});
        emit view->RecTV->GridMenu()->aboutToShow();
        QVERIFY(!view->aGridUngroup->isEnabled());
        view->RecTV->GroupBy("Genre");
        emit view->RecTV->GridMenu()->aboutToShow();
        QVERIFY(view->aGridUngroup->isEnabled());
        view->aGridUngroup->trigger();
        // Ungroup puts the grouped column back into the header.
        QVERIFY(!view->RecTV->IsGrouped());
        QVERIFY(visibleColumns(view).contains("Genre"));

        // Ctrl+U reaches it from anywhere in the shown view, an editor control too.
        view->RecTV->GroupBy("Genre");
        m_host->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_host.get()));
        QWidget* title = view->FieldPanel->EditorFor("Title");
        title->setFocus();
        // Ctrl+U pressed inside an editor line still ungroups the grid.
        QTest::keyClick(title, Qt::Key_U, Qt::ControlModifier);
        QVERIFY(!view->RecTV->IsGrouped());
    }

    // Clone stores a copy with every column but rec_id, and the table view
    // keeps its first visible row.
    void cloneCopiesAllButTheId()
    {
        addMovies(60);
        // rec_id 125 (i = 25: "Movie 25", 1975, Comedy) gets values in the system columns, which
        // the copy must carry too.
        m_data->Conn.Execute("UPDATE personal_movie SET rec_asin = \"B00CLONE42\", rec_private = Yes, rec_master = 77 WHERE rec_id = 125");
        TModuleFrame* view = showView("Movie");
        QVERIFY(QTest::qWaitForWindowExposed(m_host.get()));
        QTreeView* tree = view->RecTV->View();
        // Row 20 is scrolled to the top and row 25 gets the focus. The later check on indexAt(1,
        // 1) tests that the top row stays 20.
        tree->scrollTo(view->RecTV->Groups()->IndexOfSourceRow(20), QAbstractItemView::PositionAtTop);
        moveGridTo(view, 25);
        QCOMPARE(view->RecTV->Groups()->SourceRow(tree->indexAt(QPoint(1, 1))), 20);
        auto* title = qobject_cast<QLineEdit*>(view->FieldPanel->EditorFor("Title"));
        title->setText("Movie 25 edited"); // pending: Clone stores it first
        QCOMPARE(view->RecData->state(), TDbRecordset::dsEdit);

        // Clone stores the pending title first, then stores a copy. Two rows then match every
        // copied value, rec_dirty included, and the copy, with a new id in range, becomes current.
        view->aRecCopy->trigger();
        QCOMPARE(view->RecData->state(), TDbRecordset::dsBrowse);
        QCOMPARE(view->RecData->RecordCount(), 61);
        QCOMPARE(view->StatusText(), "Movies: 61");
        const QString copies = "SELECT COUNT(*) AS n FROM personal_movie WHERE Title = \"Movie 25 edited\" AND rec_asin = \"B00CLONE42\" "
                               "AND rec_master = 77 AND rec_private = Yes AND Year = 1975 AND Genre = \"Comedy\" AND rec_dirty = Yes";
        QCOMPARE(stored(copies, "n").toInt(), 2);
        const qlonglong copyId = view->RecData->FieldValue("rec_id").toLongLong();
        QVERIFY(copyId != 125 && copyId >= 0 && copyId <= 2147483646);
        QCOMPARE(view->CurrentRecordName(), "Movie 25 edited");
        QCOMPARE(view->RecTV->Groups()->SourceRow(tree->indexAt(QPoint(1, 1))), 20);
    }

    // Opening reads the grid's columns only: the long text, the picture and a
    // hidden column of a record come when the editor shows it, are copied by
    // Clone and kept by a store of the other columns; a column shown later is
    // read whole and sorts, groups and filters like any other.
    void lateColumnsReadWhenNeeded()
    {
        addMovies(40);
        QImage image(24, 16, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        // JPEG bytes of a small filled picture; the stored cover must come back byte for byte.
        const QByteArray cover = TPictureEdit::JpegBytes(image);
        const QString description = QStringLiteral("A long text that the grid never shows. ").repeated(20);
        m_data->Conn.Execute("UPDATE [schema] SET s_grid_visible = No WHERE s_module = \"Movie\" AND s_field = \"Studio\"");
        {
            // Studio follows id % 3, so 120 gets Gamma. Description and Cover are set only on
            // rec_id 120. The block ends this record set before the view opens.
            TDbRecordset rs(m_data->Conn);
            rs.Open("SELECT * FROM [personal_Movie]");
            for (rs.First(); !rs.Eof(); rs.Next()) {
                const int id = rs.FieldValue("rec_id").toInt();
                rs.SetFieldValue("Studio", QStringList({"Gamma", "Alpha", "Beta"}).at(id % 3));
                if (id == 120) {
                    rs.SetFieldValue("Description", description);
                    rs.SetFieldValue("Cover", cover);
                }
            }
        }
        TModuleFrame* view = showView("Movie");
        QVERIFY(QTest::qWaitForWindowExposed(m_host.get()));
        TDbRecordset* records = view->RecData;
        const int studio = records->FieldIndex("Studio");
        // Opening loads the grid's columns; Description, Cover and the hidden Studio are not
        // loaded.
        QVERIFY(records->ColumnLoaded(records->FieldIndex("Title")));
        for (const char* late : {"Description", "Cover", "Studio"})
            QVERIFY2(!records->ColumnLoaded(records->FieldIndex(late)), late);

        // Row 20 is rec_id 120. Showing it in the editor reads its late columns, the long text and
        // the picture among them.
        moveGridTo(view, 20); // rec_id 120
        QCOMPARE(records->FieldValue("rec_id").toInt(), 120);
        QCOMPARE(qobject_cast<QPlainTextEdit*>(view->FieldPanel->EditorFor("Description"))->toPlainText(), description);
        QCOMPARE(dynamic_cast<TPictureEdit*>(view->FieldPanel->EditorFor("Cover"))->Picture(), cover);
        QCOMPARE(records->FieldText("Studio"), "Gamma");

        auto* title = qobject_cast<QLineEdit*>(view->FieldPanel->EditorFor("Title"));
        title->setText("Movie 20 stored");
        // Moving on stores only the changed title. The long text, the picture and Studio stay in
        // the file unchanged.
        moveGridTo(view, 3); // stores the title alone
        const QString kept = QStringLiteral("SELECT COUNT(*) AS n FROM personal_movie WHERE Studio = \"Gamma\" AND Description = \"%1\" "
                                            "AND Cover IS NOT NULL AND Title = \"Movie 20 stored\"").arg(description);
        QCOMPARE(stored(kept, "n").toInt(), 1);
        QCOMPARE(stored("SELECT Cover FROM personal_movie WHERE rec_id = 120", "Cover").toByteArray(), cover);

        moveGridTo(view, 20);
        // Cloning record 120 copies its late columns too, so two rows now match kept.
        view->aRecCopy->trigger();
        QCOMPARE(records->RecordCount(), 41);
        QCOMPARE(stored(kept, "n").toInt(), 2);
        QCOMPARE(records->FieldText("Description"), description);

        // Studio shown after opening: read whole on the side, then sorted, grouped, filtered.
        view->RecTV->SetColumnVisible("Studio", true);
        QVERIFY(visibleColumns(view).contains("Studio"));
        view->RecTV->View()->scrollTo(view->RecTV->Groups()->IndexOfSourceRow(0, TGroupModel::ViewColumn(studio)));
        view->RecTV->View()->viewport()->repaint();
        QCOMPARE(view->RecTV->Groups()->IndexOfSourceRow(0, TGroupModel::ViewColumn(studio)).data().toString(), "Alpha");
        QCOMPARE(view->RecTV->Groups()->IndexOfSourceRow(1, TGroupModel::ViewColumn(studio)).data().toString(), "Beta");
        QTRY_VERIFY(records->ColumnLoaded(studio)); // shown by blocks of rows, read whole on the side
        // There are 41 records. Alpha is id % 3 == 1 over 100 to 139, which makes 14. Beta is 13.
        // Gamma is 13 plus the clone, 14. Sorted ascending, Beta therefore starts at 14 and Gamma
        // at 27.
        view->RecTV->SortBy("Studio", Qt::AscendingOrder, false);
        QStringList down;
        for (int r = 0; r < view->RecTV->Rows()->rowCount(); ++r)
            down << records->Value(view->RecTV->Rows()->SourceRow(r), studio).toString();
        QCOMPARE(down.count("Alpha"), 14);
        QCOMPARE(down.first(), "Alpha");
        QCOMPARE(down.indexOf("Beta"), 14);
        QCOMPARE(down.indexOf("Gamma"), 27);
        view->RecTV->GroupBy("Studio");
        QCOMPARE(view->RecTV->Groups()->rowCount(), 3);
        QCOMPARE(view->RecTV->Groups()->GroupText(view->RecTV->Groups()->index(2, 0)), "Studio: Gamma (14)"); // with the clone
        view->RecTV->UngroupAll();
        view->aGridFilter->trigger();
        // The filter text "ETA" matches the 13 Beta rows, whatever the case.
        view->RecTV->SetFilterText("Studio", "ETA");
        QCOMPARE(view->RecTV->Rows()->rowCount(), 13);
    }

    // A type counted large shows at once and fills as its records arrive on
    // the worker; the count is stored once all are read.
    void largeTypeFillsInTheBackground()
    {
        addMovies(30);
        // A stored count of 5 together with BackgroundReadFrom set to 5 makes the view read its
        // records on the worker. The rollback restores the static value when the case ends.
        m_data->Conn.Execute("UPDATE [module] SET m_count = 5 WHERE m_id = \"Movie\" ");
        const QScopedValueRollback<int> from(TModuleFrame::BackgroundReadFrom, 5);
        TModuleFrame* view = showView("Movie");
        QSignalSpy done(view->RecData, &TDbRecordset::loadingFinished);
        QVERIFY(view->RecData->Loading());
        // While reading, the module row keeps the old count; the real count, 30, is written once
        // loadingFinished has come.
        QCOMPARE(stored("SELECT m_count FROM [module] WHERE m_id = \"Movie\"", "m_count").toInt(), 5);
        QTRY_COMPARE(done.count(), 1);
        QCOMPARE(view->RecData->RecordCount(), 30);
        QCOMPARE(view->StatusText(), "Movies: 30");
        QCOMPARE(stored("SELECT m_count FROM [module] WHERE m_id = \"Movie\"", "m_count").toInt(), 30);
        // After the read, the current record is the one on the first grid row.
        QCOMPARE(view->RecData->RecNo(), view->RecTV->Rows()->SourceRow(0));
        QCOMPARE(gridRow(view), view->RecData->RecNo());
        QCOMPARE(view->CurrentRecordName(), view->RecData->FieldText("Title"));
    }

    // A stored sort on a large type: the rows read after the first block wait
    // until all are read, then the grid shows every record in order.
    void sortedLargeTypeOrdersOnceAllAreRead()
    {
        m_data->EnsureRecordTable("Movie");
        const int rows = 9000; // three blocks of the background reader
        char* error = nullptr;
        // Inserts 9000 rows in one statement. i * 7919 % 9000 gives each number from 0 to 8999
        // exactly once, in scattered order, because 7919 and 9000 share no factor; the titles
        // therefore arrive out of order.
        sqlite3_exec(m_data->Conn.Handle(),
                     "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 8999) "
                     "INSERT INTO personal_movie (rec_id, Title, Year) SELECT 100 + i, 'Movie ' || ((i * 7919) % 9000), 1950 + i % 70 FROM n",
                     nullptr, nullptr, &error);
        // sqlite3_exec sets error only on failure, so a non-null value fails with the database's
        // text.
        QVERIFY2(!error, error);
        m_data->Conn.Execute("UPDATE [module] SET m_count = 5 WHERE m_id = \"Movie\" ");
        // Title becomes the first sort key, ascending.
        m_data->Conn.Execute("UPDATE [schema] SET s_grid_sort = 1 WHERE s_module = \"Movie\" AND s_field = \"Title\" ");
        const QScopedValueRollback<int> from(TModuleFrame::BackgroundReadFrom, 5);
        TModuleFrame* view = showView("Movie");
        QVERIFY(view->RecData->Loading());
        QSignalSpy done(view->RecData, &TDbRecordset::loadingFinished);
        QVector<int> shownWhileReading;
        // Every insert that arrives while loading records how many rows the grid shows. All of
        // them must equal the first block's count, because later rows wait until the read ends.
        connect(view->RecData, &TDbRecordset::rowsInserted, this, [&] {
            if (view->RecData->Loading())
                shownWhileReading << view->RecTV->Rows()->rowCount();
        });
        QTRY_COMPARE(done.count(), 1);
        QVERIFY(shownWhileReading.size() >= 2);
        for (int shown : std::as_const(shownWhileReading))
            QCOMPARE(shown, shownWhileReading.front()); // the first block, in order; the rest waits
        QVERIFY(shownWhileReading.front() < rows);
        const TGridSortFilter* grid = view->RecTV->Rows();
        QCOMPARE(grid->rowCount(), rows);
        const int title = view->RecData->FieldIndex("Title");
        // Compare greater than 0 between neighbours would mean two rows out of title order.
        for (int p = 1; p < rows; ++p)
            if (view->RecData->Compare(grid->SourceRow(p - 1), grid->SourceRow(p), title) > 0)
                QFAIL(qPrintable(QStringLiteral("rows %1 and %2 are out of order").arg(p - 1).arg(p)));
        QCOMPARE(view->StatusText(), "Movies: 9000");
    }

    void cloneRefusesTooManyColumns_data()
    {
        QTest::addColumn<int>("columns");
        QTest::addColumn<bool>("copied");
        // 500 columns are copied; 501 are refused with a message, the record set stays in browse
        // and nothing is stored.
        QTest::newRow("500 are copied") << 500 << true;
        QTest::newRow("501 are refused") << 501 << false;
    }

    void cloneRefusesTooManyColumns()
    {
        QFETCH(int, columns);
        QFETCH(bool, copied);
        addModule("Wide", "Wide", "Name:ShortText");
        m_data->EnsureRecordTable("Wide");
        m_data->Conn.Execute("INSERT INTO personal_wide (rec_id, Name) VALUES (1, \"Only\")");
        // The loop starts at 6 because the table as made already has six columns, as the
        // FieldCount check confirms.
        for (int i = 6; i < columns; ++i)
            m_data->Conn.Execute(QStringLiteral("ALTER TABLE personal_wide ADD COLUMN c%1 INTEGER").arg(i));
        MessageRecorder messages;
        TModuleFrame* view = showView("Wide");
        QCOMPARE(view->RecData->FieldCount(), columns);
        view->aRecCopy->trigger();
        QCOMPARE(view->RecData->RecordCount(), copied ? 2 : 1);
        QCOMPARE(view->RecData->state(), TDbRecordset::dsBrowse);
        QCOMPARE(messages.texts, copied ? QStringList() : QStringList{"Too many fields to copy."});
        QCOMPARE(stored("SELECT COUNT(*) AS n FROM personal_wide", "n").toInt(), copied ? 2 : 1);
    }

    // Delete follows the table view's rows as sorted; the card view asks the
    // same question; a type without a name field counts the records.
    void deleteFollowsTheGridRows()
    {
        addMovies(5);
        MessageRecorder messages;
        TModuleFrame* view = showView("Movie");
        // Year descending gives the rows Movie 04, 03, 02, 01, 00. Record 2 is the third row.
        view->RecTV->SetSortSequence({{"Year", Qt::DescendingOrder}});
        moveGridTo(view, 2); // rows: 04 03 02 01 00
        view->aRecDelete->trigger();
        QCOMPARE(messages.texts.last(), "Delete \"Movie 02\"?");
        // After the delete, the row that followed, Movie 01, becomes current.
        QCOMPARE(view->CurrentRecordName(), "Movie 01");
        QCOMPARE(gridTitles(view), QStringList({"Movie 04", "Movie 03", "Movie 01", "Movie 00"}));
        // Record 0 is Movie 00 on the last row. Deleting it moves to the row above, Movie 01.
        moveGridTo(view, 0); // Movie 00, the last row: the one above follows
        QCOMPARE(view->CurrentRecordName(), "Movie 00");
        view->RecDelete();
        QCOMPARE(view->CurrentRecordName(), "Movie 01");

        view->SetMode(true);
        messages.answer = QMessageBox::No;
        // The card view asks the same question by name; No keeps the record and Yes deletes it,
        // storing the count.
        view->RecDelete();
        QCOMPARE(messages.texts.last(), "Delete \"Movie 01\"?");
        QCOMPARE(view->RecData->RecordCount(), 3);
        messages.answer = QMessageBox::Yes;
        view->RecDelete();
        QCOMPARE(view->RecData->RecordCount(), 2);
        QCOMPARE(view->StatusText(), "Movies: 2");
        QCOMPARE(stored("SELECT m_count FROM [module] WHERE m_id = \"Movie\"", "m_count").toInt(), 2);

        addModule("Plain", "Plain", "Name:ShortText");
        // Without a name field, the question counts the records to delete instead of naming one.
        m_data->Conn.Execute("UPDATE [module] SET m_name_field = \"\" WHERE m_id = \"Plain\"");
        m_data->EnsureRecordTable("Plain");
        m_data->Conn.Execute("INSERT INTO personal_plain (rec_id, Name) VALUES (1, \"x\")");
        TModuleFrame* plain = showView("Plain");
        messages.answer = QMessageBox::No;
        plain->RecDelete();
        QCOMPARE(messages.texts.last(), "Delete these 1 records?");
        QCOMPARE(plain->RecData->RecordCount(), 1);
    }

    // New without any editor control still makes the record; Undo drops it
    // and the stored count stays.
    void newWithoutEditorAndUndo()
    {
        addModule("Pics", "Pictures", "Photo:Image");
        TModuleFrame* view = showView("Pics");
        // A type with only a picture field has no first editor, yet New still inserts a record and
        // enables Undo.
        QVERIFY(!view->FirstEditor());
        QVERIFY(!view->aRecUndo->isEnabled());
        view->aRecNew->trigger();
        QCOMPARE(view->RecData->state(), TDbRecordset::dsInsert);
        QVERIFY(view->aRecUndo->isEnabled());
        QCOMPARE(view->RecData->RecordCount(), 1);
        // Undo drops the new record; the count stays 0, both in the status and in the module row.
        view->aRecUndo->trigger();
        QVERIFY(!view->aRecUndo->isEnabled());
        QCOMPARE(view->RecData->RecordCount(), 0);
        QCOMPARE(view->StatusText(), "Pictures: 0");
        QCOMPARE(stored("SELECT m_count FROM [module] WHERE m_id = \"Pics\"", "m_count").toInt(), 0);
        view->aRecNew->trigger();
        // New and then Save store one record with rec_dirty set.
        view->aRecSave->trigger();
        QCOMPARE(view->StatusText(), "Pictures: 1");
        QCOMPARE(stored("SELECT COUNT(*) AS n FROM personal_pics WHERE rec_dirty = Yes", "n").toInt(), 1);
    }

    // A layout that cannot be written fails the closing with the database's
    // message; the edit stored before it stays stored.
    void failedLayoutSaveLosesNoRecord()
    {
        addMovies(2);
        TModuleFrame* view = showView("Movie");
        view->RecData->SetFieldValue("Title", "Kept");
        // Hiding stores the pending title before the schema table is renamed away.
        view->HideView();
        m_data->Conn.Execute("ALTER TABLE [schema] RENAME TO schema_gone");
        // CloseView then fails on the layout write and throws. The record set is closed anyway,
        // and the stored title stays.
        QVERIFY_THROWS_EXCEPTION(Exception, view->CloseView());
        QVERIFY(!view->RecData->Active());
        QCOMPARE(stored("SELECT * FROM personal_movie WHERE rec_id = 100", "Title").toString(), "Kept");
    }

    // Pictures of the view for a look by eye, into TOVRA_SCREENSHOT_DIR; they
    // check nothing, so the case runs only when that folder is asked for. A
    // collection grouped by genre and filtered, and the card view with covers
    // (a few without).
    void screenshots()
    {
        const QString folder = TestSupport::envPath("TOVRA_SCREENSHOT_DIR");
        // Without the folder the case is skipped, because the pictures check nothing.
        if (folder.isEmpty())
            QSKIP("pictures are taken only into TOVRA_SCREENSHOT_DIR");
        m_data->EnsureRecordTable("Movie");
        const QStringList titles = {"Alien", "Amadeus", "Annie Hall", "Apocalypse Now", "Back to the Future", "Blade Runner", "Brazil",
                                    "Casablanca", "Chinatown", "Die Hard", "Drive", "Fargo", "Gattaca", "Goodfellas", "Heat", "Jaws",
                                    "Memento", "Metropolis", "Network", "Notorious", "Psycho", "Ran", "Rashomon", "Rear Window",
                                    "Rocky", "Se7en", "Seven Samurai", "Stalker", "The Apartment", "The Birds", "The Godfather",
                                    "The Thing", "Tootsie", "Unforgiven", "Vertigo", "Witness"};
        const QStringList genres = {"Drama", "Horror", "Comedy", "Crime", "Science Fiction", "Thriller"};
        const QStringList formats = {"DVD", "Blu-ray", "VHS"};
        TDbRecordset rs(m_data->Conn);
        rs.Open("SELECT * FROM [personal_Movie]");
        for (int i = 0; i < titles.size(); ++i) {
            QImage cover(240, 340, QImage::Format_RGB32);
            // The hue of each cover changes with i, and the title is drawn in white on it.
            cover.fill(QColor::fromHsv((i * 37) % 360, 150, 170));
            QPainter painter(&cover);
            painter.setPen(Qt::white);
            QFont font = painter.font();
            font.setPixelSize(26);
            font.setBold(true);
            painter.setFont(font);
            painter.drawText(cover.rect().adjusted(14, 14, -14, -14), Qt::AlignCenter | Qt::TextWordWrap, titles[i]);
            painter.end();
            QByteArray bytes;
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            // Each cover is saved as JPEG at quality 85 into bytes for the Cover field.
            cover.save(&buffer, "JPEG", 85);
            rs.Append();
            rs.SetFieldValue("rec_id", 1000 + i);
            rs.SetFieldValue("Title", titles[i]);
            rs.SetFieldValue("Year", 1927 + (i * 53) % 90);
            rs.SetFieldValue("Genre", genres[(i * 7) % genres.size()]);
            rs.SetFieldValue("Format", formats[i % formats.size()]);
            rs.SetFieldValue("Director", QStringList({"Ridley Scott", "Billy Wilder", "Akira Kurosawa", "Alfred Hitchcock"}).at(i % 4));
            rs.SetFieldValue("MyRating", 1 + i % 5);
            if (i % 6 != 2) // some have no picture
                rs.SetFieldValue("Cover", bytes);
            rs.Post();
        }
        // The record set is closed before the view opens on the same table.
        rs.Close();
        m_host->resize(1180, 720);
        TModuleFrame* view = showView("Movie");
        QVERIFY(QTest::qWaitForWindowExposed(m_host.get()));
        view->RecTV->GroupBy("Genre");
        view->aGridFilter->trigger();
        // Grouped by Genre, filtered on Year with ">1950" and fully expanded before the grab.
        view->RecTV->SetFilterText("Year", ">1950");
        view->RecTV->View()->expandAll();
        moveGridTo(view, 5);
        // The short waits let the view paint before grab takes the picture.
        QTest::qWait(50);
        QVERIFY(m_host->grab().save(folder + "/tovra-view-grouped-filtered.png"));

        view->aModeImage->trigger();
        // Loads the covers of the cards in sight, so the second picture shows them.
        view->RecIV->LoadPicturesInSight();
        QTest::qWait(50);
        QVERIFY(m_host->grab().save(folder + "/tovra-view-cards.png"));
        view->aAlignBottom->trigger();
        view->aModeGrid->trigger();
        QTest::qWait(50);
        QVERIFY(m_host->grab().save(folder + "/tovra-view-bottom.png"));
    }

    void toolbarItems()
    {
        TModuleFrame* view = showView("Movie");
        QStringList items;
        for (QAction* a : view->Toolbar->actions())
            items << (a->isSeparator() ? QStringLiteral("|") : a->text());
        QCOMPARE(items, QStringList({"&Tools", "&Options", "Grid", "Images", "|", "&Filter", "|", "New", "Clone", "Save", "Delete", "Fill"}));
        QStringList tools;
        for (QAction* a : view->ToolsMenu->actions())
            tools << a->text();
        QCOMPARE(tools, QStringList({"Barcode...", "Print", "Export...", "Import..."}));
        QStringList options;
        for (QAction* a : view->OptionsMenu->actions())
            options << a->text();
        QCOMPARE(options, QStringList({"Field Editor...", "Layout"}));
        QCOMPARE(view->LayoutMenu->actions().value(0)->text(), "Align Right");
        QCOMPARE(view->LayoutMenu->actions().value(1)->text(), "Align Bottom");
        // Grid mode starts checked. Switching to Images disables Filter, and switching back to
        // Grid enables it again.
        QVERIFY(view->aModeGrid->isChecked());
        view->aModeImage->trigger();
        QVERIFY(!view->aGridFilter->isEnabled());
        view->aModeGrid->trigger();
        QVERIFY(view->aGridFilter->isEnabled());
    }
};

// QTEST_MAIN makes the main function, with its QApplication, for this single test object.
QTEST_MAIN(TestModuleFrame)
#include "tst_frModule.moc"
