/*
 * Runs the website upload dialog: user name, password, a drop-down check list of the collections
 * to send and a differential option. On Upload the entries are checked, saved to the configuration
 * and turned into a TUploadRequest for RunUpload, while a progress bar and a wait cursor show.
 * Errors, including empty entries, are shown through Guarded and leave the dialog open. Only an
 * upload that returns without error shows the notice and accepts. TCheckList keeps its choices as
 * checkable menu actions and shows their summary text on its button.
 */
#include "fUpload.h"

#include "fData.h"
#include "uDialogHeader.h"
#include "uMessages.h"
#include "uUpload.h"
#include "uWebsite.h"

#include <QAction>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QWidget* headerPanel(QWidget* parent)
{
    QWidget* panel = DialogHeaderPanel(parent, QObject::tr("Upload to Website"),
                                       QObject::tr("This tool will send your collections to the TOVRA website so that other "
                                                   "people can view them online. Do not use this tool if you want to keep "
                                                   "your collection private. Please be aware that this is not intended as a "
                                                   "backup service. "));
    panel->findChild<QLabel*>("lblText")->setWordWrap(true);
    return panel;
}

// Hides the progress bar however the upload ends.
struct TProgressShown {
    // Resets and shows the bar on construction and hides it in the destructor, so the bar also
    // goes away when the upload throws. Copying is deleted, so a single destructor hides it.
    QProgressBar* bar;
    explicit TProgressShown(QProgressBar* b) : bar(b) { bar->setValue(0); bar->show(); }
    ~TProgressShown() { bar->hide(); }
    TProgressShown(const TProgressShown&) = delete;
    TProgressShown& operator=(const TProgressShown&) = delete;
};

} // namespace

// --- TCheckList ------------------------------------------------------------------

TCheckList::TCheckList(QWidget* parent) : QWidget(parent)
{
    m_button = new QToolButton(this);
    m_button->setObjectName("btnList");
    // InstantPopup opens the menu on any click of the button. showText runs at once, so even an
    // empty list shows its summary.
    m_button->setPopupMode(QToolButton::InstantPopup);
    m_button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_menu = new QMenu(m_button);
    m_button->setMenu(m_menu);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_button);
    showText();
}

void TCheckList::AddItem(const QString& text, bool ticked)
{
    QAction* item = m_menu->addAction(text);
    item->setCheckable(true);
    item->setChecked(ticked);
    // Each tick or untick rewrites the button text.
    connect(item, &QAction::toggled, this, &TCheckList::showText);
    showText();
}

QStringList TCheckList::Ticked() const
{
    // Texts of the ticked items in menu order; empty when nothing is ticked.
    QStringList texts;
    for (const QAction* item : m_menu->actions())
        if (item->isChecked())
            texts << item->text();
    return texts;
}

// The button shows the same UploadText form that upload() stores in the settings.
QString TCheckList::Text() const { return TUploadSettings::UploadText(Ticked()); }

void TCheckList::showText() { m_button->setText(Text()); }

// --- TUploadForm -----------------------------------------------------------------

TUploadForm::TUploadForm(TDataMod& dataMod, std::function<void(const QString&, const QString&)> showNotice,
                         QWidget* parent)
    : QDialog(parent), TimeoutMs(TUploadRequest::DefaultTimeoutMs), m_dataMod(dataMod), m_showNotice(std::move(showNotice))
{
    setObjectName("UploadForm");
    setWindowTitle(TDataMod::ApplicationTitle);
    createWidgets();
    layoutWidgets();
    // Settings load after the widgets exist, because they fill the name, the password and the
    // check list.
    loadSettings();
    TDataMod::ApplyFormFonts(this);
}

void TUploadForm::createWidgets()
{
    txtUserName = new QLineEdit(this);
    txtUserName->setObjectName("txtUserName");
    txtPassword = new QLineEdit(this);
    txtPassword->setObjectName("txtPassword");
    txtPassword->setEchoMode(QLineEdit::Password);
    // Activating the link opens the sign-up page; the href value is not read.
    lnkReg = new QLabel(QStringLiteral("<a href=\"register\" style=\"color:blue; text-decoration:underline\">%1</a>")
                            .arg(tr("Create a free account")),
                        this);
    lnkReg->setObjectName("lnkReg");
    lnkReg->setToolTip(tr("Create a free account on the website."));
    lnkReg->setCursor(Qt::PointingHandCursor);
    lnkReg->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    connect(lnkReg, &QLabel::linkActivated, this, [this] { lnkRegClick(); });
    chkModule = new TCheckList(this);
    chkModule->setObjectName("chkModule");
    chkDirty = new QCheckBox(tr("Differential Upload (Faster)"), this);
    chkDirty->setObjectName("chkDirty");
    chkDirty->setToolTip(tr("Only upload items that have been updated "));
    // Differential is on by default, so only updated items are sent.
    chkDirty->setChecked(true);
    Progress = new QProgressBar(this);
    Progress->setObjectName("Progress");
    Progress->hide();
    btnOK = new QPushButton(tr("Upload"), this);
    btnOK->setObjectName("btnOK");
    // Upload is the default button, so Enter in the password box starts it.
    btnOK->setDefault(true);
    btnCancel = new QPushButton(tr("Cancel"), this);
    btnCancel->setObjectName("btnCancel");
    connect(btnOK, &QPushButton::clicked, this, &TUploadForm::OKClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TUploadForm::layoutWidgets()
{
    auto* fields = new QGridLayout;
    const auto addRow = [&](int row, const QString& caption, QWidget* field) {
        auto* label = new QLabel(caption, this);
        label->setBuddy(field);
        fields->addWidget(label, row, 0);
        fields->addWidget(field, row, 1);
    };
    addRow(0, tr("User Name"), txtUserName);
    addRow(1, tr("Password"), txtPassword);
    // The link and the check box sit in the field column with no label of their own.
    fields->addWidget(lnkReg, 2, 1);
    addRow(3, tr("Collections"), chkModule);
    fields->addWidget(chkDirty, 4, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Progress, 1);
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto* body = new QVBoxLayout;
    body->setContentsMargins(12, 12, 12, 12);
    body->addLayout(fields);
    body->addStretch();
    body->addLayout(buttons);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(headerPanel(this));
    outer->addLayout(body);
    setMinimumWidth(420);
}

void TUploadForm::loadSettings()
{
    // Each uploadable module gets one item, ticked as the saved settings say.
    const TUploadSettings settings = TUploadSettings::Load(m_dataMod.Config());
    txtUserName->setText(settings.UserName);
    txtPassword->setText(settings.Password);
    for (const QString& id : UploadableModules(m_dataMod.Conn))
        chkModule->AddItem(id, settings.Ticks(id));
}

void TUploadForm::lnkRegClick()
{
    const QString page = WebsiteBaseAddress() + QStringLiteral("Register.aspx");
    // The page address is built from the website base; an error from opening it is shown through
    // Guarded.
    Guarded(this, [this, &page] { m_dataMod.ShellOpenOrRaise(page, tr("The sign-up page"), page); });
}

void TUploadForm::OKClick() { Guarded(this, [this] { upload(); }); }

void TUploadForm::upload()
{
    // Empty entries throw before anything is saved; OKClick's Guarded shows the message and the
    // dialog stays open.
    if (txtUserName->text().isEmpty())
        throw Exception(tr("Please enter your TOVRA user name."));
    if (txtPassword->text().isEmpty())
        throw Exception(tr("Please enter your TOVRA password."));
    // Settings are saved before the upload, so the name, the password and the choice are kept even
    // when the upload fails.
    TUploadSettings settings;
    settings.UserName = txtUserName->text();
    settings.Password = txtPassword->text();
    settings.Upload = chkModule->Text();
    settings.Save(m_dataMod.Config());
    {
        // Both guards end with the block, before the notice shows. If RunUpload throws, the notice
        // and accept are skipped.
        const TProgressShown shown(Progress);
        const TWaitCursor wait;
        RunUpload();
    }
    if (m_showNotice)
        m_showNotice(tr("Upload Completed"), tr("Use the <b>Tools &gt; View Website</b> menu item to see your collection online."));
    accept();
}

void TUploadForm::RunUpload()
{
    TUploadRequest request;
    request.UserName = txtUserName->text();
    request.Password = txtPassword->text();
    request.ModuleIds = chkModule->Ticked();
    request.Differential = chkDirty->isChecked();
    request.ProgramFolder = m_dataMod.ProgramFolder();
    request.BaseAddress = WebsiteBaseAddress();
    request.TimeoutMs = TimeoutMs;
    // The callback's first argument is not used; every report goes to showProgress.
    request.Progress = [this](bool, qint64 done, qint64 total) { showProgress(done, total); };
    ::RunUpload(m_dataMod.Conn, request);
}

void TUploadForm::showProgress(qint64 done, qint64 total)
{
    // A new transfer (the answer after the body) starts the bar again.
    const int maximum = int(qMin<qint64>(total, INT_MAX));
    if (Progress->maximum() != maximum)
        Progress->setRange(0, maximum);
    Progress->setValue(int(qMin<qint64>(done, INT_MAX)));
    // repaint paints at once instead of waiting for the event loop, so the bar moves while the
    // upload runs.
    Progress->repaint();
}
