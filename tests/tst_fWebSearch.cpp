// The match picker: its lines, selection and details, the wheel, the links,
// and the command "Fill" of the collection view that shows it, against a
// local catalogue and a real collection database.
#include "GuiTestSupport.h"
#include "TestHttpServer.h"
#include "TestSupport.h"
#include "ViewTestSupport.h"
#include "fData.h"
#include "fWebSearch.h"
#include "frModule.h"
#include "uWebSearch.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtTest>

using TestSupport::TestHttpServer;

namespace {

// A search whose matches are given, not fetched.
class TFixedSearch : public TWebSearch {
public:
    // Search does nothing, so the matches the form shows are exactly those put in by Add.
    void Search(TNameValues&) override {}
    // Builds one match from a caption, a list of name=value pairs separated by '|', an optional
    // detail address and an optional picture, and stores it in the search. The returned reference
    // points into Matches() and stays valid only until ClearMatches.
    TWebSearchMatch& Add(const QString& caption, const QString& values, const QString& url = QString(), bool picture = false)
    {
        auto match = std::make_unique<TWebSearchMatch>();
        match->Caption = caption;
        match->DetailUrl = url;
        // Empty pieces between bars are skipped. section('=', 0, 0) takes the text before the
        // first '=' and section('=', 1) takes everything after it, so a value may itself hold '='.
        // For example, "Title=Dune|Author=Frank Herbert" gives Title=Dune and Author=Frank
        // Herbert. A piece with no '=' gets an empty value.
        for (const QString& pair : values.split('|', Qt::SkipEmptyParts))
            match->SetValue(pair.section('=', 0, 0), pair.section('=', 1));
        if (picture) {
            auto image = std::make_unique<TJpegImage>();
            // The raw bytes are kept in Data and also decoded into Picture, so the form can show
            // the image. linesAndFirstDetails expects the decoded pixmap to be 8 by 6.
            image->Data = TestSupport::pictureBytes("JPEG");
            image->Picture.loadFromData(image->Data);
            match->SetImage(std::move(image));
        }
        // AddMatch takes ownership, which makes the new match the last entry of Matches() that the
        // return reads back.
        AddMatch(std::move(match));
        return *Matches().back();
    }
};

// Sends one synthetic wheel event to the centre of over. 120 is one notch in eighths of a degree,
// so steps counts notches: negative turns down, toward later lines, and positive turns up.
void turnWheel(QWidget* over, int steps)
{
    const QPoint at = over->rect().center();
    QWheelEvent wheel(at, over->mapToGlobal(at), QPoint(), QPoint(0, steps * 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    // sendEvent delivers the event at once, so callers check the selection right after the call
    // with no event loop.
    QApplication::sendEvent(over, &wheel);
}

} // namespace

class TestWebSearchForm : public QObject {
    Q_OBJECT

    QStringList m_opened;
    // One fixed search shared by every case of this class. init empties it, so each case starts
    // with no matches.
    TFixedSearch m_search;

    std::unique_ptr<TWebSearchForm> picker()
    {
        // The callback stands in for opening a page: each address the form asks to open is
        // appended to m_opened, and the cases compare that list.
        auto form = std::make_unique<TWebSearchForm>([this](const QString& address) { m_opened << address; });
        // The matches are loaded before the form is shown, so the first line is already selected
        // when a case starts checking.
        form->ShowMatches(m_search);
        form->show();
        return form;
    }

    // Collects the texts of the match list in row order, such as "1. Dune".
    QStringList lines(const TWebSearchForm& form) const
    {
        QStringList texts;
        for (int i = 0; i < form.lstMatches->count(); ++i)
            texts << form.lstMatches->item(i)->text();
        return texts;
    }

private slots:
    void init()
    {
        // QtTest runs init before each case, so opened addresses and matches never carry over from
        // one case to the next.
        m_opened.clear();
        m_search.ClearMatches();
    }

    void texts()
    {
        // With no matches added, only the fixed texts of the form are checked.
        auto form = picker();
        QCOMPARE(form->windowTitle(), QString("TOVRA Collection Manager"));
        QCOMPARE(form->lblTitle->text(), QString("Search Results"));
        QCOMPARE(form->lblText->text(), QString("Please select one of the search results and click the Fill button."));
        // Fill is the default button, so Enter in the dialog presses Fill.
        QVERIFY(form->btnFill->isDefault());
    }

    void linesAndFirstDetails()
    {
        m_search.Add("Dune", "Title=Dune|Author=Frank Herbert", "http://shop.test/dune", true);
        m_search.Add("Dune Messiah", "Title=Dune Messiah");
        auto form = picker();
        // Each line is numbered from 1, followed by ". " and the caption.
        QCOMPARE(lines(*form), QStringList({"1. Dune", "2. Dune Messiah"}));
        QCOMPARE(form->SelectedMatch(), m_search.Matches()[0].get());
        // The details list the pairs in the order Add stored them, one name=value per line.
        QCOMPARE(form->lblInfo->text(), QString("Title=Dune\nAuthor=Frank Herbert"));
        QCOMPARE(form->imgPicture->pixmap().size(), QSize(8, 6));
        // The picture area keeps the fixed PictureWidth whatever the size of the picture.
        QCOMPARE(form->imgPicture->width(), TWebSearchForm::PictureWidth);
        // The signal is emitted directly with "#". The address handed on is the selected match's
        // DetailUrl, not the link text.
        form->lblWebsite->linkActivated("#");
        QCOMPARE(m_opened, QStringList{"http://shop.test/dune"});
    }

    void wheelMovesTheSelection()
    {
        m_search.Add("A", "Title=A", "", true);
        m_search.Add("B", "Title=B");
        m_search.Add("C", "Title=C");
        auto form = picker();
        // One notch down over the list moves the selection from A to B and refreshes the details
        // from B.
        turnWheel(form->lstMatches->viewport(), -1); // down
        QCOMPARE(form->SelectedMatch(), m_search.Matches()[1].get());
        QCOMPARE(form->lblInfo->text(), QString("Title=B"));
        QVERIFY(form->imgPicture->pixmap().isNull()); // a match without picture leaves the area blank
        // The wheel over the details label also moves the selection, here from B to C.
        turnWheel(form->lblInfo, -1);
        turnWheel(form.get(), -1); // past the last line: stays
        QCOMPARE(form->SelectedMatch(), m_search.Matches()[2].get());
        // A notch up over the Fill button moves back from C to B, so the wheel acts anywhere over
        // the form.
        turnWheel(form->btnFill, 1);
        QCOMPARE(form->SelectedMatch(), m_search.Matches()[1].get());
    }

    void singleMatchIgnoresTheWheel()
    {
        m_search.Add("Only", "Title=Only");
        auto form = picker();
        // With a single line, neither direction changes the selection or its details.
        turnWheel(form->lstMatches->viewport(), -1);
        turnWheel(form->lstMatches->viewport(), 1);
        QCOMPARE(form->SelectedMatch(), m_search.Matches()[0].get());
        QCOMPARE(form->lblInfo->text(), QString("Title=Only"));
    }

    void doubleClickOpensThePage()
    {
        m_search.Add("A", "Title=A", "http://shop.test/a");
        m_search.Add("B", "Title=B", "");
        auto form = picker();
        // Row 1, whose DetailUrl is empty, goes first, then row 0. Each click selects the row
        // before the double-click. The empty address opens nothing, so only A's address is
        // recorded.
        for (int row : {1, 0}) {
            const QPoint at = form->lstMatches->visualItemRect(form->lstMatches->item(row)).center();
            QTest::mouseClick(form->lstMatches->viewport(), Qt::LeftButton, {}, at);
            QTest::mouseDClick(form->lstMatches->viewport(), Qt::LeftButton, {}, at);
        }
        QCOMPARE(m_opened, QStringList{"http://shop.test/a"});
    }

    void clickShowsDetails()
    {
        m_search.Add("A", "Title=A");
        m_search.Add("B", "Title=B|Pages=3");
        auto form = picker();
        // A single click on the second line selects it and shows its two pairs.
        QTest::mouseClick(form->lstMatches->viewport(), Qt::LeftButton, {}, form->lstMatches->visualItemRect(form->lstMatches->item(1)).center());
        QCOMPARE(form->lblInfo->text(), QString("Title=B\nPages=3"));
    }

    void buttonsCloseTheDialog_data()
    {
        // Each row runs buttonsCloseTheDialog once, with fill choosing the button.
        QTest::addColumn<bool>("fill");
        QTest::newRow("Fill") << true;
        QTest::newRow("Cancel") << false;
    }

    void buttonsCloseTheDialog()
    {
        QFETCH(bool, fill);
        m_search.Add("A", "Title=A");
        auto form = picker();
        // The form was shown with show(), not exec(), so the click returns at once and result()
        // reflects the button: Accepted for Fill, Rejected for Cancel.
        QTest::mouseClick(fill ? form->btnFill : form->btnCancel, Qt::LeftButton);
        QCOMPARE(form->result(), fill ? int(QDialog::Accepted) : int(QDialog::Rejected));
    }
};

// "Fill" in the collection view, from the record to the notice.
class TestFillCommand : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Opened on m_dir before each case and released after it.
    std::unique_ptr<TDataMod> m_data;
    // The widget that ShowModuleView shows the collection view in, made again for each case.
    std::unique_ptr<QWidget> m_host;
    // A local HTTP server that lives for the whole class. Its handler answers the catalogue
    // requests, and requests records each target it received.
    TestHttpServer m_server;

    TModuleFrame* showBooks()
    {
        // Shows the view of the "Book" type inside m_host.
        return TestSupport::ShowModuleView(*m_data, *m_host, "Book");
    }

    // Answers the picker once it shows: Fill (true) or Cancel. The search
    // before it spins event loops of its own, so the picker is waited for.
    void answerPicker(bool fill, QStringList* shown)
    {
        // The timer is parented to this test object and fires every 10 ms until a TWebSearchForm
        // is the active modal widget. Polling is needed because the command blocks in the picker's
        // own event loop.
        auto* poll = new QTimer(this);
        connect(poll, &QTimer::timeout, this, [poll, fill, shown] {
            auto* form = qobject_cast<TWebSearchForm*>(QApplication::activeModalWidget());
            if (!form)
                return;
            // The timer is stopped so the answer is given once. deleteLater defers the deletion,
            // because the lambda is running inside the timer's own timeout.
            poll->deleteLater();
            poll->stop();
            // The lines are copied into *shown before the button is clicked, so the case can check
            // what the picker listed.
            for (int i = 0; i < form->lstMatches->count(); ++i)
                *shown << form->lstMatches->item(i)->text();
            (fill ? form->btnFill : form->btnCancel)->click();
        });
        // Started before the command is triggered; the picker's modal loop then processes its
        // timeouts.
        poll->start(10);
    }

private slots:
    void initTestCase()
    {
        // The search address is set to the local server before any search runs in this class.
        qputenv("TOVRA_OPENLIBRARY_URL", m_server.base().toUtf8());
        // Any target that starts with /search.json gets two documents, the first with author,
        // publisher and year. Every other target gets an empty JSON object.
        m_server.handler = [](const QByteArray& target) {
            if (target.startsWith("/search.json"))
                return TestHttpServer::json("{\"docs\": [{\"title\": \"Dune\", \"author_name\": [\"F. H.\"], \"publisher\": [\"Ace\"], \"first_publish_year\": 1965}, {\"title\": \"Dune Messiah\"}]}");
            return TestHttpServer::json("{}");
        };
    }

    void init()
    {
        // A data module is opened on the temporary folder for each case; QVERIFY stops the case
        // when none is returned.
        m_data = TestSupport::OpenDataModule(m_dir.path());
        QVERIFY(m_data);
        m_host = TestSupport::ViewHost();
        // Requests from earlier cases are dropped, so index 0 is this case's first request.
        m_server.requests.clear();
    }

    void cleanup()
    {
        // The host, with the views shown in it, is destroyed before the data module they were
        // opened on.
        m_host.reset();
        m_data.reset();
    }

    void fillWritesTheChosenMatch_data()
    {
        QTest::addColumn<bool>("fill");
        QTest::newRow("Fill") << true;
        QTest::newRow("Cancel") << false;
    }

    void fillWritesTheChosenMatch()
    {
        QFETCH(bool, fill);
        TModuleFrame* view = showBooks();
        // Counts the notices the view emits, together with their arguments.
        QSignalSpy notices(view, &TModuleFrame::noticeRequested);
        view->RecNew();
        // The title is typed in lower case. The query below carries it as typed, and Fill replaces
        // it with the match's "Dune".
        view->RecData->SetFieldValue("Title", "dune");
        view->RecData->SetFieldValue("Author", "Herbert");
        QStringList shown;
        // Must come before trigger, because trigger returns only after the picker has been
        // answered.
        answerPicker(fill, &shown);
        // The whole command runs inside this call: the search, the modal picker answered by the
        // timer, then the fill. By the time it returns, shown holds the picker's lines.
        view->aRecFill->trigger();
        QCOMPARE(shown, QStringList({"1. Dune", "2. Dune Messiah"}));
        // The query starts with title and then author, both as typed, followed by further
        // parameters.
        QVERIFY(m_server.requests.value(0).startsWith("/search.json?title=dune&author=Herbert&"));
        if (!fill) {
            QCOMPARE(view->RecData->state(), TDbRecordset::dsBrowse); // stored before the search, untouched after
            QCOMPARE(notices.size(), 0);
            return;
        }
        // After Fill the record is left in edit, with the new values pending and not stored.
        QCOMPARE(view->RecData->state(), TDbRecordset::dsEdit);
        QCOMPARE(view->RecData->FieldText("Title"), QString("Dune"));
        // Author keeps the typed value although the match carries an author name. Publisher, empty
        // before, takes the match's "Ace".
        QCOMPARE(view->RecData->FieldText("Author"), QString("Herbert"));
        QCOMPARE(view->RecData->FieldText("Publisher"), QString("Ace"));
        QCOMPARE(notices.size(), 1);
        QCOMPARE(notices[0][0].toString(), QString("Filled:"));
        // The notice lists only Publisher and PubYear, each as name=value ending in CR LF. The
        // title change and the author are not in it.
        QCOMPARE(notices[0][1].toString(), QString("Publisher=Ace\r\nPubYear=1965\r\n"));
    }

    void fillWithoutMatchesShowsNothing()
    {
        TModuleFrame* view = showBooks();
        QSignalSpy notices(view, &TModuleFrame::noticeRequested);
        view->RecNew();
        // An ISBN alone makes one request. The server answers it with an empty object, which
        // yields no matches: no picker, no message and no notice follow.
        view->RecData->SetFieldValue("ISBN", "0306406152");
        TestSupport::MessageRecorder messages;
        view->aRecFill->trigger();
        QCOMPARE(m_server.requests.size(), 1);
        QCOMPARE(messages.texts, QStringList());
        QCOMPARE(notices.size(), 0);
    }

    void fillFailureIsShown()
    {
        TModuleFrame* view = showBooks();
        view->RecNew();
        // With only Author set, the command refuses with a message before any request reaches the
        // server.
        view->RecData->SetFieldValue("Author", "Herbert");
        TestSupport::MessageRecorder messages;
        view->aRecFill->trigger();
        QCOMPARE(messages.texts, QStringList{"ISBN or Title field must be filled in to search for an item."});
        QVERIFY(m_server.requests.isEmpty());
    }
};

// Runs both test objects under one QApplication. Each one sits in its own scope, so its server,
// folder and views are gone before the next starts. The results are combined with |, so the exit
// code is non-zero when either object failed.
int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    int failed = 0;
    {
        TestWebSearchForm picker;
        failed |= QTest::qExec(&picker, argc, argv);
    }
    {
        TestFillCommand fill;
        failed |= QTest::qExec(&fill, argc, argv);
    }
    return failed;
}

#include "tst_fWebSearch.moc"
