#pragma once
// TUploadForm: the upload dialog. Asks for the website account's user name
// and password and for the collections to send, stores them in the settings,
// and has RunUpload (uUpload.h) write postdata.zip, post it and mark what was
// sent when the website answered "OK". A failure is shown and the dialog
// stays open with its entries, nothing marked; on success the notice is shown
// and the dialog closes with Accepted. Cancel closes it and stores nothing.
#include <QDialog>
#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QPushButton;
class QToolButton;
class TDataMod;

// A drop-down list with a check box per item; its text is the ticked items'
// texts joined by ";", and it shows "None selected" when none is ticked.
class TCheckList : public QWidget {
    Q_OBJECT
public:
    explicit TCheckList(QWidget* parent = nullptr);
    void AddItem(const QString& text, bool ticked);
    QStringList Ticked() const;
    QString Text() const;
    QMenu* Menu() const { return m_menu; }
    QToolButton* Button() const { return m_button; }

private:
    void showText();
    QToolButton* m_button;
    QMenu* m_menu;
};

class TUploadForm : public QDialog {
    Q_OBJECT
public:
    // dataMod (with its connection open) must outlive the dialog. showNotice
    // shows the main window's notice after an accepted upload.
    TUploadForm(TDataMod& dataMod, std::function<void(const QString&, const QString&)> showNotice,
                QWidget* parent = nullptr);

    // The upload itself, run by "Upload".
    void RunUpload();

    QLineEdit* txtUserName = nullptr;
    QLineEdit* txtPassword = nullptr;
    QLabel* lnkReg = nullptr;
    TCheckList* chkModule = nullptr;
    QCheckBox* chkDirty = nullptr;
    QProgressBar* Progress = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;
    // A transfer that moves nothing for this long is given up.
    int TimeoutMs;

private:
    void createWidgets();
    void layoutWidgets();
    void loadSettings();
    void OKClick();
    void upload();
    void lnkRegClick();
    void showProgress(qint64 done, qint64 total);

    TDataMod& m_dataMod;
    std::function<void(const QString&, const QString&)> m_showNotice;
};
