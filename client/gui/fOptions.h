#pragma once
// TOptionsForm: the options dialog of the main window's "Options..." command.
// A fixed-size dialog, centred on its owner, with two pages: "General" and
// its two check boxes (nothing of them is stored yet), and "Catalogue",
// where the user picks the source for books and the product catalogue's
// hosts. It has no buttons: the caller reads the catalogue choices with
// Catalogue() when the dialog closes. Created for one use by its caller.
#include "uCatalogueFill.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QTabWidget;

class TOptionsForm : public QDialog {
    Q_OBJECT
public:
    explicit TOptionsForm(QWidget* owner);

    // The page "Catalogue" shows settings / returns what it shows.
    void SetCatalogue(const TCatalogueSettings& settings);
    TCatalogueSettings Catalogue() const;

    QTabWidget* Pager = nullptr;
    QCheckBox* chkTabbedEditor = nullptr;
    QCheckBox* chkWheelScrolls = nullptr;
    QComboBox* cbxBookSource = nullptr;     // Open Library, product catalogue
    QLineEdit* txtCatalogueHost = nullptr;  // empty: the program's host
    QLineEdit* txtCatalogueHostCA = nullptr;

private:
    QWidget* createCataloguePage();
};
