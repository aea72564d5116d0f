#pragma once
// TWebSearchForm: the match picker. Lists the matches of a finished search
// ("1. Caption", ...) and shows the selected one's picture (150 pixels wide,
// at the right), its values (one name=value per line) and the link "See
// website" to its page. The wheel anywhere over the dialog moves the
// selection one line; a double-click on a line opens its page. "Fill"
// (Enter) closes with Accepted, "Cancel" (Esc) with Rejected.
//
// Ownership: the form keeps pointers to the matches of the search given to
// ShowMatches and owns none of them: the search must outlive the form.
// Created for one use by the command "Fill". Raises nothing.
#include <QDialog>
#include <functional>

class QLabel;
class QListWidget;
class QPushButton;
class TWebSearch;
class TWebSearchMatch;

class TWebSearchForm : public QDialog {
    Q_OBJECT
public:
    // openAddress opens a web address in the browser.
    TWebSearchForm(std::function<void(const QString&)> openAddress, QWidget* owner = nullptr);

    // Lists the matches in order and selects the first line.
    void ShowMatches(const TWebSearch& search);
    // The match of the selected line, or null.
    const TWebSearchMatch* SelectedMatch() const;

    QLabel* lblTitle = nullptr;
    QLabel* lblText = nullptr;
    QListWidget* lstMatches = nullptr;
    QLabel* imgPicture = nullptr;
    QLabel* lblWebsite = nullptr; // "See website", aimed at the selected match's page
    QLabel* lblInfo = nullptr;
    QPushButton* btnFill = nullptr;
    QPushButton* btnCancel = nullptr;

    static constexpr int PictureWidth = 150;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createWidgets();
    void showDetails();
    void stepSelection(int delta);
    void openLine(int row);
    const TWebSearchMatch* matchOfRow(int row) const;

    std::function<void(const QString&)> m_openAddress;
    QVector<const TWebSearchMatch*> m_matches; // per line; owned by the search
    QString m_detailUrl;
};
