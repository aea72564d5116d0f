// The collection view on a real collection database made from the template:
// loading a type, the grid and the record data set moving together, stores
// on moving, refresh, commands by type, import routing, editor placement and
// the shortcuts of the shown view.
#include "GuiTestSupport.h"
#include "TestSupport.h"
#include "fData.h"
#include "frModule.h"
#include "uMessages.h"

#include <QAction>
#include <QBuffer>
#include <QPainter>
#include <QHeaderView>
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
    std::unique_ptr<TDataMod> m_data;
    std::unique_ptr<QWidget> m_host; // stands in for the main window's client area

    QString dbPath() const { return m_dir.filePath("collection.mdb"); }

    // A view of type id, shown in the host window the way the main window shows it.
    TModuleFrame* showView(const QString& id)
    {
        m_data->EnsureRecordTable(id);
        auto* view = new TModuleFrame(*m_data, m_host.get());
        view->LoadModule(id);
        m_host->layout()->addWidget(view);
        view->ShowView();
        m_host->show();
        return view;
    }

    void addMovies(int count)
    {
        m_data->EnsureRecordTable("Movie");
        TDbRecordset rs(m_data->Conn);
        rs.Open("SELECT * FROM [personal_Movie]");
        for (int i = 0; i < count; ++i) {
            rs.Append();
            rs.SetFieldValue("rec_id", 100 + i);
            rs.SetFieldValue("Title", QStringLiteral("Movie %1").arg(i, 2, 10, QLatin1Char('0')));
            rs.SetFieldValue("Year", 1950 + i);
            rs.SetFieldValue("Genre", QStringList({"Drama", "Comedy", "Crime"}).at(i % 3));
            rs.Post();
        }
    }

    QVariant stored(const QString& sql, const QString& column) const
    {
        TDbConnection conn;
        conn.SetConnectionString("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + dbPath());
        conn.Open();
        TDbReader r(conn, sql);
        return r.Next() ? r.Value(column) : QVariant(QStringLiteral("<no row>"));
    }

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

    // The record on the grid's focused row (-1 on a group row or none).
    int gridRow(TModuleFrame* view) const { return view->RecTV->CurrentSourceRow(); }

    // Focuses the record's row in the grid, as a click or a key would.
    void moveGridTo(TModuleFrame* view, int recNo)
    {
        const QModelIndex index = view->RecTV->Groups()->IndexOfSourceRow(recNo);
        QVERIFY(index.isValid());
        view->RecTV->View()->setCurrentIndex(index);
    }

    // The titles down the grid's rows, group rows as "[group text]".
    QStringList gridTitles(TModuleFrame* view) const
    {
        QStringList out;
        QTreeView* tree = view->RecTV->View();
        const int col = TGroupModel::ViewColumn(view->RecData->FieldIndex("Title"));
        for (QModelIndex i = tree->model()->index(0, 0); i.isValid(); i = tree->indexBelow(i)) {
            const int rec = view->RecTV->Groups()->SourceRow(i);
            out << (rec >= 0 ? view->RecData->Value(rec, view->RecData->FieldIndex("Title")).toString() : "[" + i.siblingAtColumn(col).data().toString() + "]");
        }
        return out;
    }

private slots:
    void init()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(TestSupport::emptyFolder(m_dir.path()));
        TDataModOptions o = TestSupport::dataModOptions(m_dir.path());
        m_data = std::make_unique<TDataMod>(o);
        m_data->OpenDatabase();
        m_host = std::make_unique<QWidget>();
        new QVBoxLayout(m_host.get());
        m_host->resize(982, 663);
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
        QSignalSpy status(view, &TModuleFrame::statusChanged);
        QCOMPARE(view->ModuleId, "Movie");
        QCOMPARE(view->ModuleCaption, "Movies");
        QCOMPARE(view->NameField, "Title");
        QCOMPARE(view->ImageField, "Cover");
        QCOMPARE(view->BarcodeField, "UPC");
        QCOMPARE(view->StatusText(), "Movies: 3");
        QCOMPARE(stored("SELECT m_count FROM [module] WHERE m_id = \"Movie\"", "m_count").toInt(), 3);
        QCOMPARE(view->RecData->RecordCount(), 3);
        QCOMPARE(view->RecData->RecNo(), 0);
        QCOMPARE(gridRow(view), 0);
        QCOMPARE(view->CurrentRecordName(), "Movie 00");

        // The visible columns in their stored order; pictures, long texts and
        // system columns never show; stored widths apply.
        QCOMPARE(visibleColumns(view), QStringList({"Title", "Year", "Format", "Genre", "MPAARating", "Director", "MyRating"}));
        QCOMPARE(view->RecTV->ColumnWidth("Title"), 200);
        QCOMPARE(view->RecTV->ColumnCaption("MyRating"), "My Rating");

        QVERIFY(view->aRecFill->isEnabled());
        QVERIFY(view->aModeImage->isEnabled());
        QVERIFY(view->aBarcode->isEnabled());
        QVERIFY(!view->aRecUndo->isEnabled());

        view->RefreshRecords();
        QCOMPARE(status.count(), 1);
        QCOMPARE(status.first().first().toString(), "Movies: 3");
    }

    void emptyTypeShowsTheEmptyGridText()
    {
        TModuleFrame* view = showView("Movie");
        QCOMPARE(view->RecData->RecordCount(), 0);
        QCOMPARE(view->RecTV->EmptyText(), "<No movies to display. Click the New button to add a new record>");
        QCOMPARE(view->StatusText(), "Movies: 0");
        QCOMPARE(stored("SELECT m_count FROM [module] WHERE m_id = \"Movie\"", "m_count").toInt(), 0);
        QCOMPARE(view->CurrentRecordName(), QString());
    }

    // Which commands a type gets, by its id and its columns.
    void commandsByType_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("fields");
        QTest::addColumn<QString>("barcodeField");
        QTest::addColumn<bool>("fill");
        QTest::addColumn<QString>("status");

        QTest::newRow("Book") << "Book" << "" << "" << "ISBN" << true << "Books: 0";
        QTest::newRow("Wine") << "Wine" << "" << "" << "" << false << "Wine: 0";
        QTest::newRow("lower-case id gets no fill") << "book" << "" << "" << "ISBN" << false << "Books: 0";
        QTest::newRow("both UPC and ISBN scan by ISBN") << "Media" << "Media" << "Name:ShortText,ISBN:ShortText,UPC:ShortText" << "ISBN" << false << "Media: 0";
        QTest::newRow("lower-case upc column") << "Toys" << "Toys" << "Name:ShortText,upc:ShortText" << "UPC" << false << "Toys: 0";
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
        if (!fields.isEmpty())
            addModule(id, caption, fields);
        TModuleFrame* view = showView(id);
        QCOMPARE(view->BarcodeField, barcodeField);
        QCOMPARE(view->aBarcode->isEnabled(), !barcodeField.isEmpty());
        QCOMPARE(view->aRecFill->isEnabled(), fill);
        QCOMPARE(view->StatusText(), status);
        QCOMPARE(view->aModeImage->isEnabled(), !view->ImageField.isEmpty());
        QVERIFY(view->RecTV->EmptyText().contains(view->ModuleCaption.toLower()));
    }

    // The grid's focused row and the current record are one.
    void gridAndRecordsMoveTogether()
    {
        addMovies(5);
        TModuleFrame* view = showView("Movie");
        moveGridTo(view, 3);
        QCOMPARE(view->RecData->RecNo(), 3);
        QCOMPARE(view->CurrentRecordName(), "Movie 03");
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
        title->selectAll();
        QTest::keyClicks(title, "Alien");
        year->selectAll();
        QTest::keyClick(year, Qt::Key_Backspace);
        QCOMPARE(view->RecData->state(), TDbRecordset::dsEdit);
        QVERIFY(view->aRecUndo->isEnabled());

        moveGridTo(view, 2);
        QCOMPARE(view->RecData->state(), TDbRecordset::dsBrowse);
        QVERIFY(!view->aRecUndo->isEnabled());
        QCOMPARE(stored("SELECT * FROM personal_movie WHERE rec_id = 100", "Title").toString(), "Alien");
        QVERIFY(stored("SELECT * FROM personal_movie WHERE rec_id = 100", "Year").isNull());
        QCOMPARE(stored("SELECT * FROM personal_movie WHERE rec_id = 100", "rec_dirty").toBool(), true);
        QVERIFY(stored("SELECT * FROM personal_movie WHERE rec_id = 101", "rec_dirty").isNull());
        QCOMPARE(title->text(), "Movie 02");
    }

    // A store the database refuses keeps the edit and the record, and says why.
    void refusedStoreKeepsTheEdit()
    {
        addMovies(3);
        MessageRecorder messages;
        TModuleFrame* view = showView("Movie");
        view->RecData->SetFieldValue("rec_id", 101); // taken by the second movie
        view->RecData->SetFieldValue("Title", "Typed, not lost");
        moveGridTo(view, 2);
        QTRY_COMPARE(messages.texts.size(), 1);
        QCOMPARE(view->RecData->RecNo(), 0);
        QCOMPARE(gridRow(view), 0);
        QCOMPARE(view->RecData->state(), TDbRecordset::dsEdit);
        QCOMPARE(view->RecData->FieldText("Title"), "Typed, not lost");
        QCOMPARE(stored("SELECT * FROM personal_movie WHERE rec_id = 100", "Title").toString(), "Movie 00");

        // Hiding the view stores the edit first; refused, the view stays shown.
        QVERIFY_THROWS_EXCEPTION(Exception, view->HideView());
        QVERIFY(view->isVisible());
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
        view->RecData->SetFieldValue("Title", "Changed");
        m_data->Conn.Execute("INSERT INTO personal_movie (rec_id, Title) VALUES (7, \"Added elsewhere\")");
        view->RefreshRecords();
        QCOMPARE(view->RecData->RecordCount(), 4);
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
        view->RecNew();
        QCOMPARE(view->RecData->state(), TDbRecordset::dsInsert);
        QCOMPARE(view->RecData->RecordCount(), 3);
        QCOMPARE(gridRow(view), 2);
        const qlonglong id = view->RecData->FieldValue("rec_id").toLongLong();
        QVERIFY(id >= 0 && id <= 2147483646);
        QCOMPARE(view->RecData->FieldValue("Owned").toBool(), true); // s_default True
        view->RecUndo();
        QCOMPARE(view->RecData->RecordCount(), 2);
        QCOMPARE(view->StatusText(), "Movies: 2");

        view->RecNew();
        view->RecData->SetFieldValue("Title", "Zardoz");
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
        messages.answer = QMessageBox::No;
        view->RecDelete();
        QCOMPARE(messages.texts, QStringList{"Delete \"Movie 01\"?"});
        QCOMPARE(view->RecData->RecordCount(), 3);
        messages.answer = QMessageBox::Yes;
        view->RecDelete();
        QCOMPARE(view->RecData->RecordCount(), 2);
        QCOMPARE(view->CurrentRecordName(), "Movie 02"); // the row that followed
        QCOMPARE(view->StatusText(), "Movies: 2");
        QCOMPARE(stored("SELECT COUNT(*) AS n FROM personal_movie", "n").toInt(), 2);
    }

    void importRoutes_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("route"); // -1: refused
        QTest::addColumn<QString>("message");
        QTest::newRow("csv in capitals") << "/home/me/data.CSV" << int(TModuleFrame::TImportRoute::Delimited) << "";
        QTest::newRow("txt") << "/home/me/list.txt" << int(TModuleFrame::TImportRoute::Delimited) << "";
        QTest::newRow("mdb") << "/home/me/old.mdb" << int(TModuleFrame::TImportRoute::Database) << "";
        QTest::newRow("accdb") << "/home/me/new.ACCDB" << int(TModuleFrame::TImportRoute::Database) << "";
        // A collection kept under another name is still known as a database.
        QTest::newRow("database by content") << m_dir.filePath("friend.data") << int(TModuleFrame::TImportRoute::Database) << "";
        QTest::newRow("access file by content") << TestSupport::fixturePath("access/assets.accdb") << int(TModuleFrame::TImportRoute::Database) << "";
        QTest::newRow("xls") << "/home/me/data.xls" << -1 << "data.xls does not have a supported file extension.";
        QTest::newRow("no extension") << "/home/me/data" << -1 << "data does not have a supported file extension.";
    }

    void importRoutes()
    {
        QFETCH(QString, file);
        QFETCH(int, route);
        QFETCH(QString, message);
        if (file.endsWith("friend.data"))
            QVERIFY(QFile::copy(TestSupport::templatePath(), file));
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
        m_data->Conn.Execute(QStringLiteral("UPDATE [module] SET m_ctl_align = \"%1\", m_ctl_size = %2 WHERE m_id = \"Movie\"").arg(align).arg(size));
        TModuleFrame* view = showView("Movie");
        QVERIFY(QTest::qWaitForWindowExposed(m_host.get()));
        QCOMPARE(int(view->EditorAlign()), expectedAlign);
        QCOMPARE(view->EditorSize(), expectedSize);

        view->aAlignBottom->trigger();
        QCOMPARE(view->EditorAlign(), TEditorAlign::Bottom);
        QCOMPARE(view->Splitter1->orientation(), Qt::Vertical);
        view->aAlignRight->trigger();
        QCOMPARE(view->EditorAlign(), TEditorAlign::Right);
        QCOMPARE(view->Splitter1->orientation(), Qt::Horizontal);
        view->aAlignBottom->trigger();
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
        TModuleFrame* hidden = showView("Book");
        hidden->HideView();
        TModuleFrame* view = showView("Movie");
        m_host->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_host.get()));

        auto* title = qobject_cast<QLineEdit*>(view->FieldPanel->EditorFor("Title"));
        QVERIFY(title);
        title->setFocus();
        QTest::keyClicks(title, " changed");
        QCOMPARE(view->RecData->state(), TDbRecordset::dsEdit);
        QTest::keyClick(title, Qt::Key_Z, Qt::ControlModifier); // Undo, not the line's own undo
        QCOMPARE(view->RecData->state(), TDbRecordset::dsBrowse);
        QCOMPARE(title->text(), "Movie 00");

        QTest::keyClick(view->RecTV, Qt::Key_N, Qt::ControlModifier);
        QCOMPARE(view->RecData->state(), TDbRecordset::dsInsert);
        QCOMPARE(hidden->RecData->state(), TDbRecordset::dsBrowse);
        QTest::keyClick(view->RecTV, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(view->RecData->RecordCount(), 3);

        m_data->Conn.Execute("INSERT INTO personal_movie (rec_id, Title) VALUES (7, \"Added elsewhere\")");
        QTest::keyClick(view->RecTV, Qt::Key_F5);
        QCOMPARE(view->RecData->RecordCount(), 4);
        QCOMPARE(hidden->RecData->RecordCount(), 0);
    }

    // The toolbar that the main window merges: menus by caption, then the buttons.
    void schemaNumbers(const QString& field, QVariantList& out) const
    {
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
        grid->SetColumnVisible("Director", false);
        grid->GroupBy("Format");
        grid->SetSortSequence({{"Title", Qt::AscendingOrder}, {"Year", Qt::DescendingOrder}});
        grid->SetColumnWidth("Year", 123);
        grid->MoveColumn("Genre", 1);
        const QStringList fields = grid->ColumnFields();
        const auto sort = grid->SortSequence();
        QCOMPARE(fields.indexOf("Genre"), 1);

        view->CloseView();
        delete view;
        QVariantList director, format, year, genre, title;
        schemaNumbers("Director", director);
        schemaNumbers("Format", format);
        schemaNumbers("Year", year);
        schemaNumbers("Genre", genre);
        schemaNumbers("Title", title);
        QCOMPARE(director.at(0).toBool(), false);
        QCOMPARE(format.at(2).toInt(), 0);                // grouped, first level
        QCOMPARE(genre.at(2).toInt(), -1);                // not grouped
        QCOMPARE(genre.at(1).toInt(), 1);                 // position
        QVERIFY(genre.at(4).isNull());                    // not sorted
        QCOMPARE(year.at(3).toInt(), 123);                // width
        QCOMPARE(year.at(4).toInt(), -(sort.indexOf({"Year", Qt::DescendingOrder}) + 1));
        QCOMPARE(title.at(4).toInt(), sort.indexOf({"Title", Qt::AscendingOrder}) + 1);
        QCOMPARE(title.at(1).toInt(), 0);
        // Positions are the columns' places, 0 to n - 1.
        for (int i = 0; i < fields.size(); ++i) {
            QVariantList row;
            schemaNumbers(fields[i], row);
            QCOMPARE(row.at(1).toInt(), i);
        }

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
        QCOMPARE(grid->ColumnWidth("Year"), TGridView::DefaultWidth);
        QCOMPARE(grid->ColumnWidth("Genre"), TGridView::DefaultWidth);
        QVERIFY(grid->SortSequence().isEmpty());
        QCOMPARE(grid->View()->model()->rowCount(), 4);
        moveGridTo(view, 2);
        QCOMPARE(view->CurrentRecordName(), "Movie 02");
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
        m_data->Conn.Execute("UPDATE [schema] SET s_grid_group = 0 WHERE s_module = \"Movie\" AND s_field = \"Genre\"");
        addMovies(6);
        TModuleFrame* view = showView("Movie");
        QCOMPARE(view->CurrentRecordName(), "Movie 01"); // Comedy comes first
        QTreeView* tree = view->RecTV->View();
        QAbstractItemModel* model = tree->model();
        QCOMPARE(model->rowCount(), 3);
        QVERIFY(tree->isExpanded(model->index(0, 0)));
        QVERIFY(!tree->isExpanded(model->index(2, 0))); // Drama, the first record's group
        QCOMPARE(tree->currentIndex().parent(), model->index(0, 0));
    }

    void exportStatement()
    {
        addMovies(2);
        TModuleFrame* view = showView("Movie");
        for (const QString& field : view->RecTV->ColumnFields())
            view->RecTV->SetColumnVisible(field, field == "Title" || field == "Year");
        view->RecTV->SetSortSequence({{"Year", Qt::DescendingOrder}, {"Title", Qt::AscendingOrder}});
        QCOMPARE(view->BuildExportQuery(), "SELECT [Title], [Year] FROM personal_Movie\nORDER BY [Year] DESC, [Title]");
        view->RecTV->SetSortSequence({});
        QCOMPARE(view->BuildExportQuery(), "SELECT [Title], [Year] FROM personal_Movie");
    }

    // The Filter command shows the filter row and box and applies what was
    // typed; Images leaves the table filtered, Grid brings the command back on.
    void filterAcrossModes()
    {
        addMovies(6);
        TModuleFrame* view = showView("Movie");
        QVERIFY(QTest::qWaitForWindowExposed(m_host.get()));
        TGridView* grid = view->RecTV;
        QVERIFY(!grid->FilterRow()->isVisible());
        view->aGridFilter->trigger();
        QVERIFY(view->aGridFilter->isChecked());
        QVERIFY(grid->FilterActive());
        QVERIFY(grid->FilterRow()->isVisible());
        QVERIFY(grid->FilterBox()->isVisible());
        grid->SetFilterText("Genre", "Crime");
        QCOMPARE(gridTitles(view), QStringList({"Movie 02", "Movie 05"}));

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
        view->SetMode(true);
        QCOMPARE(view->Grid->currentWidget(), static_cast<QWidget*>(view->RecIV));
        QCOMPARE(view->RecIV->CurrentSourceRow(), 3);
        QTest::mouseClick(view->RecIV->viewport(), Qt::LeftButton, {}, view->RecIV->CardRect(1).center());
        QCOMPARE(view->RecData->RecNo(), 1);
        view->SetMode(false);
        QCOMPARE(gridRow(view), 1);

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
        QWheelEvent down(pos, viewport->mapToGlobal(pos), QPoint(), QPoint(0, -120), Qt::NoButton, {}, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(viewport, &down);
        QCOMPARE(view->RecData->RecNo(), 1);

        QCOMPARE(view->RecTV->GridMenu()->actions(), QList<QAction*>{view->aGridUngroup});
        emit view->RecTV->GridMenu()->aboutToShow();
        QVERIFY(!view->aGridUngroup->isEnabled());
        view->RecTV->GroupBy("Genre");
        emit view->RecTV->GridMenu()->aboutToShow();
        QVERIFY(view->aGridUngroup->isEnabled());
        view->aGridUngroup->trigger();
        QVERIFY(!view->RecTV->IsGrouped());
        QVERIFY(visibleColumns(view).contains("Genre"));

        // Ctrl+U reaches it from anywhere in the shown view, an editor control too.
        view->RecTV->GroupBy("Genre");
        m_host->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_host.get()));
        QWidget* title = view->FieldPanel->EditorFor("Title");
        title->setFocus();
        QTest::keyClick(title, Qt::Key_U, Qt::ControlModifier);
        QVERIFY(!view->RecTV->IsGrouped());
    }

    // Clone stores a copy with every column but rec_id, and the table view
    // keeps its first visible row.
    void cloneCopiesAllButTheId()
    {
        addMovies(60);
        m_data->Conn.Execute("UPDATE personal_movie SET rec_asin = \"B00CLONE42\", rec_private = Yes, rec_master = 77 WHERE rec_id = 125");
        TModuleFrame* view = showView("Movie");
        QVERIFY(QTest::qWaitForWindowExposed(m_host.get()));
        QTreeView* tree = view->RecTV->View();
        tree->scrollTo(view->RecTV->Groups()->IndexOfSourceRow(20), QAbstractItemView::PositionAtTop);
        moveGridTo(view, 25);
        QCOMPARE(view->RecTV->Groups()->SourceRow(tree->indexAt(QPoint(1, 1))), 20);
        auto* title = qobject_cast<QLineEdit*>(view->FieldPanel->EditorFor("Title"));
        title->setText("Movie 25 edited"); // pending: Clone stores it first
        QCOMPARE(view->RecData->state(), TDbRecordset::dsEdit);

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

    void cloneRefusesTooManyColumns_data()
    {
        QTest::addColumn<int>("columns");
        QTest::addColumn<bool>("copied");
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
        view->RecTV->SetSortSequence({{"Year", Qt::DescendingOrder}});
        moveGridTo(view, 2); // rows: 04 03 02 01 00
        view->aRecDelete->trigger();
        QCOMPARE(messages.texts.last(), "Delete \"Movie 02\"?");
        QCOMPARE(view->CurrentRecordName(), "Movie 01");
        QCOMPARE(gridTitles(view), QStringList({"Movie 04", "Movie 03", "Movie 01", "Movie 00"}));
        moveGridTo(view, 0); // Movie 00, the last row: the one above follows
        QCOMPARE(view->CurrentRecordName(), "Movie 00");
        view->RecDelete();
        QCOMPARE(view->CurrentRecordName(), "Movie 01");

        view->SetMode(true);
        messages.answer = QMessageBox::No;
        view->RecDelete();
        QCOMPARE(messages.texts.last(), "Delete \"Movie 01\"?");
        QCOMPARE(view->RecData->RecordCount(), 3);
        messages.answer = QMessageBox::Yes;
        view->RecDelete();
        QCOMPARE(view->RecData->RecordCount(), 2);
        QCOMPARE(view->StatusText(), "Movies: 2");
        QCOMPARE(stored("SELECT m_count FROM [module] WHERE m_id = \"Movie\"", "m_count").toInt(), 2);

        addModule("Plain", "Plain", "Name:ShortText");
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
        QVERIFY(!view->FirstEditor());
        QVERIFY(!view->aRecUndo->isEnabled());
        view->aRecNew->trigger();
        QCOMPARE(view->RecData->state(), TDbRecordset::dsInsert);
        QVERIFY(view->aRecUndo->isEnabled());
        QCOMPARE(view->RecData->RecordCount(), 1);
        view->aRecUndo->trigger();
        QVERIFY(!view->aRecUndo->isEnabled());
        QCOMPARE(view->RecData->RecordCount(), 0);
        QCOMPARE(view->StatusText(), "Pictures: 0");
        QCOMPARE(stored("SELECT m_count FROM [module] WHERE m_id = \"Pics\"", "m_count").toInt(), 0);
        view->aRecNew->trigger();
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
        view->HideView();
        m_data->Conn.Execute("ALTER TABLE [schema] RENAME TO schema_gone");
        QVERIFY_THROWS_EXCEPTION(Exception, view->CloseView());
        QVERIFY(!view->RecData->Active());
        QCOMPARE(stored("SELECT * FROM personal_movie WHERE rec_id = 100", "Title").toString(), "Kept");
    }

    // Pictures of the view for a look by eye: into TOVRA_SCREENSHOT_DIR when
    // that is set, else into the test's own folder. A collection grouped by
    // genre and filtered, and the card view with covers.
    void screenshots()
    {
        QString folder = TestSupport::envPath("TOVRA_SCREENSHOT_DIR");
        if (folder.isEmpty())
            folder = m_dir.path();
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
            cover.save(&buffer, "JPEG", 85);
            rs.Append();
            rs.SetFieldValue("rec_id", 1000 + i);
            rs.SetFieldValue("Title", titles[i]);
            rs.SetFieldValue("Year", 1927 + (i * 53) % 90);
            rs.SetFieldValue("Genre", genres[(i * 7) % genres.size()]);
            rs.SetFieldValue("Format", formats[i % formats.size()]);
            rs.SetFieldValue("Director", QStringList({"Ridley Scott", "Billy Wilder", "Akira Kurosawa", "Alfred Hitchcock"}).at(i % 4));
            rs.SetFieldValue("MyRating", 1 + i % 5);
            rs.SetFieldValue("Cover", bytes);
            rs.Post();
        }
        rs.Close();
        m_host->resize(1180, 720);
        TModuleFrame* view = showView("Movie");
        QVERIFY(QTest::qWaitForWindowExposed(m_host.get()));
        view->RecTV->GroupBy("Genre");
        view->aGridFilter->trigger();
        view->RecTV->SetFilterText("Year", ">1950");
        view->RecTV->View()->expandAll();
        moveGridTo(view, 5);
        QTest::qWait(50);
        QVERIFY(m_host->grab().save(folder + "/tovra-view-grouped-filtered.png"));

        view->aModeImage->trigger();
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
        QVERIFY(view->aModeGrid->isChecked());
        view->aModeImage->trigger();
        QVERIFY(!view->aGridFilter->isEnabled());
        view->aModeGrid->trigger();
        QVERIFY(view->aGridFilter->isEnabled());
    }
};

QTEST_MAIN(TestModuleFrame)
#include "tst_frModule.moc"
