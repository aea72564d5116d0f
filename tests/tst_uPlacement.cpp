// Window placement kept in the settings store.
#include "TestSupport.h"
#include "uAppConfig.h"
#include "uError.h"
#include "uPlacement.h"

#include <QDialog>
#include <QMainWindow>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {
const QString kRoot = QStringLiteral("\\SOFTWARE\\TOVRA Collection Manager");
const QString kSection = QStringLiteral("Controls\\TMainForm");
} // namespace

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

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<TRegConfig> m_config;
};

void TestPlacement::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_config = std::make_unique<TRegConfig>(kRoot, m_dir->filePath("settings.json"));
}

// Closed at 120, 80 with 800 x 600, not maximised: all five values, and the
// next start puts it back there.
void TestPlacement::savesNormalPlacement()
{
    {
        TMainForm form;
        form.setGeometry(120, 80, 800, 600);
        SavePlacement(&form, *m_config);
    }
    QCOMPARE(m_config->Section(), kSection);  // left at the window's section
    QCOMPARE(m_config->ReadInteger("Left", -1), 120);
    QCOMPARE(m_config->ReadInteger("Top", -1), 80);
    QCOMPARE(m_config->ReadInteger("Width", -1), 800);
    QCOMPARE(m_config->ReadInteger("Height", -1), 600);
    QCOMPARE(m_config->ReadBool("Maximized", true), false);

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
        SavePlacement(&form, *m_config);
        form.show();
        form.showMaximized();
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
    QCOMPARE(m_config->Section(), QString("Controls\\QDialog"));
    QCOMPARE(m_config->ReadInteger("Left", -1), 70);
    QCOMPARE(m_config->ReadBool("Maximized", true), false);
}

QTEST_MAIN(TestPlacement)
#include "tst_uPlacement.moc"
