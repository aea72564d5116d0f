#pragma once
// The per-user settings store.
//
// TConfigStorage is the abstract typed key-value store: values are addressed
// by the current section (a path of names separated by "\", empty = the root)
// and a value name. TRegConfig is the one concrete store; the data module
// creates one at start-up and every part of the program uses that instance.
// Used on the user-interface thread only.
//
// Value kinds: text, 32-bit integer (yes/no is an integer 1 or 0, any
// non-zero integer reads as yes), raw bytes (floats: the 8 bytes of the IEEE
// 754 double). Date-times are text in the fixed form "yyyy-mm-dd hh:nn:ss",
// the time left out at exactly midnight, whatever the user's locale.
//
// Reads with a default return the default unchanged when the value is absent
// and write nothing. Reading a value that exists with another kind fails with
// "Invalid data type for '<name>'" (Exception); ReadFloat alone returns the
// default for a value of another kind. Every failure is raised as Exception.
#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QStringList>

class QObject;

class TConfigStorage {
public:
    TConfigStorage() = default;
    virtual ~TConfigStorage() = default;
    TConfigStorage(const TConfigStorage&) = delete;
    TConfigStorage& operator=(const TConfigStorage&) = delete;

    // Makes a section current; the empty name is the root. Stays current until
    // the next call.
    virtual void SetSection(const QString& name);
    // The section of a window or control: a form (see IsForm) uses
    // "Controls\" + its class name, any other object "Controls\" + the class
    // name of its owner (QObject parent) + "\" + its objectName. Fails with
    // "Control <name> must have an owner." for a non-form without a parent.
    virtual void SetSection(const QObject& control);
    // The current section as last set.
    QString Section() const { return m_section; }
    // SetSection(""): callers that go on with root values after a placement
    // operation call this first.
    void BackToRoot() { SetSection(QString()); }

    virtual bool ValueExists(const QString& name) = 0;
    virtual void WriteString(const QString& name, const QString& value) = 0;
    virtual QString ReadString(const QString& name, const QString& defaultValue) = 0;
    virtual void WriteInteger(const QString& name, int value) = 0;
    virtual int ReadInteger(const QString& name, int defaultValue) = 0;
    virtual void WriteBool(const QString& name, bool value) = 0;
    virtual bool ReadBool(const QString& name, bool defaultValue) = 0;
    // Fails for an invalid date-time. Reading fails for text not in the fixed form.
    virtual void WriteDateTime(const QString& name, const QDateTime& value) = 0;
    virtual QDateTime ReadDateTime(const QString& name, const QDateTime& defaultValue) = 0;
    virtual void WriteFloat(const QString& name, double value) = 0;
    virtual double ReadFloat(const QString& name, double defaultValue) = 0;

    // Writes every readable and writable Q_PROPERTY of object but objectName
    // under prefix + property name: integers, bool and enumerations as
    // integers, floating point as floats, QString as text; other kinds
    // (flags, colours, sizes, ...) are skipped.
    virtual void SaveProperties(const QObject& object, const QString& prefix);
    // Sets every such property whose prefix + name exists in the current
    // section, read with the property's kind. A value of another kind fails as
    // the reads do (a float of another kind keeps the property's value).
    virtual void LoadProperties(QObject& object, const QString& prefix);

    // A form is a top-level window: a QWindow, or a widget without parent.
    // Parented dialogs are windows too, but only the widget layer can tell;
    // the placement operations (uPlacement) classify widgets themselves.
    static bool IsForm(const QObject& object);
    static QString FormSection(const QObject& form);
    static QString ControlSection(const QObject& control);  // fails without owner

    // The fixed text form of date-times, and its parser (fails with
    // "'<text>' is not a valid date and time").
    static QString DateTimeToText(const QDateTime& value);
    static QDateTime TextToDateTime(const QString& text);

protected:
    QString m_section;
};

// The store kept in a JSON file of the user's configuration folder.
//
// The file holds nested sections; each value is kept with its kind:
//   {"values": {"LastModule": {"kind": "string", "value": "Movie"},
//               "Maximized": {"kind": "int", "value": 0},
//               "Zoom": {"kind": "binary", "value": "<base64>"}},
//    "sections": {"Controls": {"values": {}, "sections": {...}}}}
// Section and value names are matched ignoring case, keeping the case they
// were first written with. Entries this program does not know are kept.
//
// Every change is written at once, atomically (QSaveFile: a crash mid-write
// leaves the previous file whole), with permissions for the owner only, as the
// store holds the website password. Copies of the program running at once
// share the file; the last writer wins. A write that cannot be saved fails
// (Exception) and leaves the store as it was, in memory and on disk.
class TRegConfig : public TConfigStorage {
public:
    // A settings file larger than this is damaged: the program writes a few
    // kilobytes, and reading a huge file whole would cost memory and time.
    static constexpr qint64 MaxFileSize = 4 * 1024 * 1024;

    // rootPath: "\SOFTWARE\" + the application title; the store then lives in
    // FileForRoot(rootPath). filePath, when given, names the file instead
    // (tests, portable set-ups). A missing file is created with an empty root.
    // Fails when the file cannot be read or created, and when it is not a
    // settings file (invalid JSON, or not an object at its top): the message
    // names the file, which is left untouched. SetAsideDamagedFile then lets
    // the caller start afresh without losing it. A file above MaxFileSize is
    // damaged too. A settings file whose parts are partly of the wrong shape
    // (values or sections that are not objects) is copied to <file>.bad first;
    // those parts are then dropped and Problems() names them.
    explicit TRegConfig(const QString& rootPath, const QString& filePath = QString());

    // What was wrong with the file when it was read, for the user; empty
    // when nothing was.
    QStringList Problems() const { return m_problems; }

    // The root path given at creation, without trailing "\".
    QString RootPath() const { return m_rootPath; }
    QString FilePath() const { return m_filePath; }

    // <GenericConfigLocation>/<root path without a leading "SOFTWARE">/settings.json,
    // e.g. ~/.config/TOVRA Collection Manager/settings.json. Fails for a root
    // path with no usable name in it ("", "\SOFTWARE\", "..").
    static QString FileForRoot(const QString& rootPath);
    // Renames a damaged settings file to <file>.bad (or .bad1, .bad2, ... when
    // that exists) and returns the new name. Fails when it cannot be renamed.
    static QString SetAsideDamagedFile(const QString& filePath);

    // The section is created in the file when missing.
    void SetSection(const QString& name) override;
    using TConfigStorage::SetSection;

    bool ValueExists(const QString& name) override;
    void WriteString(const QString& name, const QString& value) override;
    QString ReadString(const QString& name, const QString& defaultValue) override;
    void WriteInteger(const QString& name, int value) override;
    int ReadInteger(const QString& name, int defaultValue) override;
    void WriteBool(const QString& name, bool value) override;
    bool ReadBool(const QString& name, bool defaultValue) override;
    void WriteDateTime(const QString& name, const QDateTime& value) override;
    QDateTime ReadDateTime(const QString& name, const QDateTime& defaultValue) override;
    void WriteFloat(const QString& name, double value) override;
    double ReadFloat(const QString& name, double defaultValue) override;

private:
    void Load();
    void Save() const;
    void Commit(const QJsonObject& root);  // saves root as the store; unchanged on failure
    QJsonObject CurrentNode() const;
    QJsonObject FindEntry(const QString& name) const;  // empty when absent
    void PutEntry(const QString& name, const QJsonObject& entry);
    QString ReadText(const QString& name, const QString& defaultValue);

    QString m_rootPath;
    QString m_filePath;
    QJsonObject m_root;         // the whole file
    QStringList m_currentPath;  // keys of the current section, as stored
    QStringList m_problems;
};
