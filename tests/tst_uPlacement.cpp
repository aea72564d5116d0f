// Window placement kept in the settings store.
#include "TestSupport.h"
#include "uAppConfig.h"
#include "uError.h"
#include "uPlacement.h"

#include <QDialog>
#include <QMainWindow>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {
// The root and section the settings store is opened with; a window saves under Controls followed
// by its class name, here the Q_OBJECT class below.
const QString kRoot = QStringLiteral("\\SOFTWARE\\TOVRA Collection Manager");
const QString kSection = QStringLiteral("Controls\\TMainForm");
} // namespace

// Q_OBJECT gives the class its own meta-object name, TMainForm, from which the section in kSection
// is built.
class TMainForm : public QMainWindow {
    Q_OBJECT
};

class TestPlacement : public QObject {
    Q_OBJECT

private slots:
    void init();

    void savesNormalPlacement();
    void maximisedKeepsNormalPlacement();
    void emptyStoreKeepsDesignedPlacement();
    void fixedSizeFormTakesOnlyPosition();
    void controlTakesOnlySize();
    void parentedDialogIsAForm();
    void placedOnScreens_data();
    void placedOnScreens();
    void storedPlaceOffEveryScreenComesBack();
    void centredOnScreen();

private:
    // Recreated in init before every test, so each test starts with an empty settings file;
    // replacing the pointer removes the previous directory.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<TRegConfig> m_config;
};

void TestPlacement::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // The settings live in a JSON file inside the temporary directory, under the root kRoot.
    m_config = std::make_unique<TRegConfig>(kRoot, m_dir->filePath("settings.json"));
}

// Closed at 120, 80 with 800 x 600, not maximised: all five values, and the
// next start puts it back there.
void TestPlacement::savesNormalPlacement()
{
    {
        TMainForm form;
        form.setGeometry(120, 80, 800, 600);
        // Saving inside the block destroys the form before the store is read, so the checked
        // values come from the store alone.
        SavePlacement(&form, *m_config);
    }
    QCOMPARE(m_config->Section(), kSection);  // left at the window's section
    QCOMPARE(m_config->ReadInteger("Left", -1), 120);
    QCOMPARE(m_config->ReadInteger("Top", -1), 80);
    QCOMPARE(m_config->ReadInteger("Width", -1), 800);
    QCOMPARE(m_config->ReadInteger("Height", -1), 600);
    QCOMPARE(m_config->ReadBool("Maximized", true), false);

    // Returning to the root shows that LoadPlacement sets the section itself, as the next check
    // confirms.
    m_config->BackToRoot();
    TMainForm next;
    next.setGeometry(10, 10, 300, 200);
    LoadPlacement(&next, *m_config);
    QCOMPARE(m_config->Section(), kSection);
    QCOMPARE(next.geometry(), QRect(120, 80, 800, 600));
    QVERIFY(!next.isMaximized());
}

// Closed maximised: only Maximized yes is stored; the next start restores the
// earlier normal place and size, then maximises.
void TestPlacement::maximisedKeepsNormalPlacement()
{
    {
        TMainForm form;
        form.setGeometry(120, 80, 800, 600);
        // The first save writes the normal geometry; the second, taken while maximised, writes
        // only Maximized and leaves the earlier Left and Width.
        SavePlacement(&form, *m_config);
        form.show();
        form.showMaximized();
        // Maximising goes through the window system and is not immediate, so QTRY waits for the
        // state.
        QTRY_VERIFY(form.isMaximized());
        SavePlacement(&form, *m_config);
    }
    QCOMPARE(m_config->ReadBool("Maximized", false), true);
    QCOMPARE(m_config->ReadInteger("Left", -1), 120);  // untouched by the second save
    QCOMPARE(m_config->ReadInteger("Width", -1), 800);

    TMainForm next;
    next.setGeometry(10, 10, 300, 200);
    LoadPlacement(&next, *m_config);
    QVERIFY(next.windowState().testFlag(Qt::WindowMaximized));
    // Loading sets the maximised state flag but keeps the restored normal geometry, so showNormal
    // later returns to 120, 80, 800, 600.
    QCOMPARE(next.geometry(), QRect(120, 80, 800, 600));  // the normal geometry, not yet shown
    next.show();
    QTRY_VERIFY(next.isMaximized());
    next.showNormal();
    QTRY_COMPARE(next.geometry(), QRect(120, 80, 800, 600));
}

void TestPlacement::emptyStoreKeepsDesignedPlacement()
{
    TMainForm form;
    form.setGeometry(30, 40, 500, 400);
    LoadPlacement(&form, *m_config);
    QCOMPARE(form.geometry(), QRect(30, 40, 500, 400));
    QVERIFY(!form.windowState().testFlag(Qt::WindowMaximized));
    // Loading from an empty store changes neither the geometry nor the state.
    QVERIFY(!m_config->ValueExists("Left"));  // loading writes nothing
}

void TestPlacement::fixedSizeFormTakesOnlyPosition()
{
    m_config->SetSection(kSection);
    m_config->WriteInteger("Left", 50);
    m_config->WriteInteger("Top", 60);
    m_config->WriteInteger("Width", 900);
    m_config->WriteInteger("Height", 700);

    TMainForm form;
    // A fixed size is kept, and only Left and Top are taken from the store.
    form.setFixedSize(400, 300);
    LoadPlacement(&form, *m_config);
    QCOMPARE(form.geometry(), QRect(50, 60, 400, 300));
}

void TestPlacement::controlTakesOnlySize()
{
    TMainForm form;
    auto* panel = new QWidget(&form);
    panel->setObjectName("pnlEditor");
    panel->setGeometry(5, 6, 200, 100);
    SavePlacement(panel, *m_config);
    // A child widget saves under its form's section plus its object name, and only its size; on
    // load its position 5, 6 is kept and the stored Left is ignored.
    QCOMPARE(m_config->Section(), QString("Controls\\TMainForm\\pnlEditor"));
    QCOMPARE(m_config->ReadInteger("Width", -1), 200);
    QCOMPARE(m_config->ReadInteger("Height", -1), 100);
    QVERIFY(!m_config->ValueExists("Left"));
    QVERIFY(!m_config->ValueExists("Maximized"));

    m_config->WriteInteger("Width", 250);
    m_config->WriteInteger("Left", 99);  // ignored for a control
    panel->setGeometry(5, 6, 10, 10);
    LoadPlacement(panel, *m_config);
    QCOMPARE(panel->geometry(), QRect(5, 6, 250, 100));
}

// A dialog owned by the main window is still a form of its own.
void TestPlacement::parentedDialogIsAForm()
{
    TMainForm form;
    QDialog dialog(&form);
    dialog.setGeometry(70, 80, 320, 240);
    SavePlacement(&dialog, *m_config);
    // The section comes from the dialog's own class name, not from its parent's.
    QCOMPARE(m_config->Section(), QString("Controls\\QDialog"));
    QCOMPARE(m_config->ReadInteger("Left", -1), 70);
    QCOMPARE(m_config->ReadBool("Maximized", true), false);
}

// Where a stored client geometry ends up among the screens present now.
void TestPlacement::placedOnScreens_data()
{
    QTest::addColumn<QList<QRect>>("screens");
    QTest::addColumn<QRect>("stored");
    QTest::addColumn<QRect>("placed");
    const QRect hd(0, 0, 1920, 1080);
    const QRect right(1920, 0, 1280, 1024);
    QTest::newRow("on its screen") << QList<QRect>{hd} << QRect(100, 80, 800, 600) << QRect(100, 80, 800, 600);
    // A window whose left edge is MinGripWidth short of the screen's right edge stays put; one
    // pixel further moves it so its right edge meets the screen: 1920 - 800 = 1120, with the top
    // kept.
    QTest::newRow("partly off the right edge, title bar reachable")
        << QList<QRect>{hd} << QRect(1920 - MinGripWidth, 80, 800, 600) << QRect(1920 - MinGripWidth, 80, 800, 600);
    QTest::newRow("title bar reachable by one pixel too few")
        << QList<QRect>{hd} << QRect(1920 - MinGripWidth + 1, 80, 800, 600) << QRect(1120, 80, 800, 600);
    QTest::newRow("on a monitor since unplugged") << QList<QRect>{hd} << QRect(2500, 200, 800, 600) << QRect(1120, 200, 800, 600);
    // A top above the screen is moved down to TitleBarRoom.
    QTest::newRow("above the top") << QList<QRect>{hd} << QRect(100, -50, 800, 600) << QRect(100, TitleBarRoom, 800, 600);
    // A window larger than the screen is placed at 0, TitleBarRoom and shrunk to 1024 wide and 768
    // - TitleBarRoom high.
    QTest::newRow("below a smaller resolution, larger than it")
        << QList<QRect>{QRect(0, 0, 1024, 768)} << QRect(1500, 900, 1900, 1000) << QRect(0, TitleBarRoom, 1024, 768 - TitleBarRoom);
    // 3500 is nearer the right screen, so the window is pulled onto it with its right edge at that
    // screen's edge: 1920 + 1280 - 800 = 2400.
    QTest::newRow("nearest of two screens") << QList<QRect>{hd, right} << QRect(3500, 200, 800, 600) << QRect(2400, 200, 800, 600);
    QTest::newRow("on the second screen") << QList<QRect>{hd, right} << QRect(2000, 100, 800, 600) << QRect(2000, 100, 800, 600);
    // With no screens, the stored rect is returned unchanged.
    QTest::newRow("no screens") << QList<QRect>{} << QRect(-5000, 0, 800, 600) << QRect(-5000, 0, 800, 600);
}

void TestPlacement::placedOnScreens()
{
    QFETCH(QList<QRect>, screens);
    QFETCH(QRect, stored);
    QFETCH(QRect, placed);
    QCOMPARE(PlacedOnScreens(stored, screens), placed);
}

// A window closed on a monitor that is gone opens on the screen there is.
void TestPlacement::storedPlaceOffEveryScreenComesBack()
{
    m_config->SetSection(kSection);
    m_config->WriteInteger("Left", 5000);
    m_config->WriteInteger("Top", 4000);
    m_config->WriteInteger("Width", 400);
    m_config->WriteInteger("Height", 300);
    TMainForm form;
    LoadPlacement(&form, *m_config);
    // This test uses the real primary screen, so only containment and size are checked, and
    // QVERIFY2 prints the position if it fails.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    QVERIFY2(screen.contains(form.geometry()), qPrintable(QString("%1,%2").arg(form.x()).arg(form.y())));
    QCOMPARE(form.size(), QSize(400, 300));
}

// A first start opens in the middle of the screen, not in its corner where
// a window manager would put the title bar out of reach.
void TestPlacement::centredOnScreen()
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect centred = CentredOnScreen(QSize(400, 300));
    QCOMPARE(centred.size(), QSize(400, 300));
    QCOMPARE(centred.center(), screen.center());
    // A size twice the screen's is shrunk to exactly the available geometry.
    QCOMPARE(CentredOnScreen(screen.size() * 2), screen); // shrunk to the screen
}

QTEST_MAIN(TestPlacement)
#include "tst_uPlacement.moc"
