#pragma once
// The collection's side of the catalogue lookup, without windows: which
// catalogue serves a collection type, the criteria taken from a record or a
// scanned code, and writing a match into the current record.
//
// Used by the collection view (Fill, the barcode scanner's ScanBarcode) and
// by the command line's --scan, so that both fill records alike.
//
// Nothing here owns the record set or the search it is given. Failures of the
// search and of the record set pass through as Exception; the one message of
// this unit is "No barcode field available.".
#include "uWebSearch.h"

#include <QString>
#include <memory>

class TConfigStorage;
class TDbConnection;
class TDbRecordset;

// Where books are looked up; movies and games always use the product catalogue.
enum class TCatalogueSource { Catalogue, OpenLibrary };

// The catalogue choices of the options dialog, stored at the settings' root:
//   "BookSource"      text  "openlibrary" (default) or "catalogue"
//   "CatalogueHost"   text  the product catalogue's host[:port]; empty = the program's
//   "CatalogueHostCA" text  its Canadian host[:port]; empty = the program's
// The environment variables TOVRA_CATALOGUE_HOST and TOVRA_CATALOGUE_HOST_CA
// override the hosts stored here.
struct TCatalogueSettings {
    TCatalogueSource bookSource = TCatalogueSource::OpenLibrary;
    QString host;
    QString hostCA;

    static TCatalogueSettings Load(TConfigStorage& config); // reads at the root
    void Save(TConfigStorage& config) const;                 // writes at the root

    // "catalogue" / "openlibrary"; Parse returns false for another word.
    static QString SourceName(TCatalogueSource source);
    static bool ParseSource(const QString& name, TCatalogueSource& source);
};

// The search for a collection type: Open Library for books when chosen,
// else the product catalogue at the configured hosts.
std::unique_ptr<TWebSearch> CreateWebSearch(const QString& moduleId, const TCatalogueSettings& settings);

// What a fill needs to know of the collection type besides its records.
struct TFillTarget {
    QString moduleId;
    QString nameField;    // takes the match's caption; may be empty
    QString imageField;   // takes the match's picture; may be empty
    QString barcodeField; // "ISBN", "UPC" or empty

    // "ISBN" when the records have that column, else "UPC" when they have
    // that, else empty.
    static QString BarcodeFieldOf(const TDbRecordset& records);
    // The module row's name and image fields and the barcode field of records.
    // Raises "The collection type %1 does not exist." for an unknown id.
    static TFillTarget Read(const TDbConnection& conn, const QString& moduleId, const TDbRecordset& records);
};

// "Module" = moduleId, then every non-empty text column of the current record
// (short texts and rec_asin) in column order, as name = value.
TNameValues RecordCriteria(const QString& moduleId, const TDbRecordset& records);
// "Module" = moduleId and barcodeField = code. Raises "No barcode field
// available." without a barcode field.
TNameValues BarcodeCriteria(const TFillTarget& target, const QString& code);

// Writes match into the current record (which must be editing or inserting):
// the caption into the name field, whatever it held; every value whose name
// is a column (ignoring case) that is null; the picture's bytes into an
// empty image field. Returns the report: one "name=value" line ended by CR LF
// per value written, then "[Image]" when the picture was stored; empty when
// nothing was filled. Raises the record set's message for a value the column
// cannot take (earlier values stay written).
QString FillFromMatch(TDbRecordset& records, const TFillTarget& target, const TWebSearchMatch& match);

// "No match found.": a lookup that found nothing adds nothing.
QString NoMatchMessage();

// A barcode lookup: searches with BarcodeCriteria; when something is found,
// stores a pending record, appends a record and fills it from the first
// match (the new record stays inserting). Returns whether a record was
// appended; report receives FillFromMatch's report. Raises the search's
// messages and "No barcode field available.".
bool ScanCode(TDbRecordset& records, const TFillTarget& target, TWebSearch& search, const QString& code,
              QString* report = nullptr);
