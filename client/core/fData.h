#pragma once
// TDataMod, the data module: the program's folders, the one database
// connection, the settings store, the shared text styles and the routines that
// several windows share (record tables, record ids, version text, opening
// documents, embedded resources, fonts).
//
// It lives from just after the application starts until the program ends and
// owns the connection and the settings store. One instance at a time is
// reachable through TDataMod::Instance().
#include "uAppConfig.h"
#include "uBackupFiles.h"
#include "uDbEngine.h"

#include <QColor>
#include <QFont>
#include <QLockFile>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <random>

// Shows the hourglass cursor for as long as it lives, whether the work in its
// scope ends normally or by an exception.
class TWaitCursor {
public:
    TWaitCursor();
    ~TWaitCursor();
    TWaitCursor(const TWaitCursor&) = delete;
    TWaitCursor& operator=(const TWaitCursor&) = delete;
};

// Where the data module finds and keeps its files. Empty members are worked
// out as the program does at start-up (see ResolveProgramFolder / FindTemplate).
struct TDataModOptions {
    QString programFolder; // holds collection.mdb, Temp/ and the files the program writes
    QString templatePath;  // the template empty.mdb
    QString settingsFile;  // the settings store's file
};

class TDataMod : public QObject {
    Q_OBJECT
public:
    static constexpr const char* ApplicationTitle = "TOVRA Collection Manager";
    static constexpr const char* JetProvider = "Microsoft.Jet.OLEDB.4.0";

    // Runs the start-up steps: Temp folder, report.css, settings store, the
    // database copied from the template when missing, the connection string.
    // Problems on the way do not raise; they are kept in StartupProblems() for
    // the main window to show. The connection is not opened here.
    explicit TDataMod(const TDataModOptions& options = {}, QObject* parent = nullptr);
    ~TDataMod() override;

    static TDataMod* Instance(); // the data module alive now, or null

    // The program folder: dataDir when given, else ProgramFolderFor the
    // executable's folder and the per-user data folder.
    static QString ResolveProgramFolder(const QString& dataDir = QString());
    // The executable's folder when the template lies beside it and the folder
    // can be written (a build folder, an unpacked portable copy); else
    // userFolder. An installed program (template in share/tovra) thus keeps
    // its database in the user's own folder, also when run by root.
    static QString ProgramFolderFor(const QString& exeFolder, const QString& userFolder);
    // Where a file shipped with the program (relative, e.g. "empty.mdb" or
    // "help/index.html") is looked for, in this order: beside the executable,
    // in ../share/tovra relative to it, in the configured data folder.
    // Duplicates are left out; exeFolder defaults to the executable's folder.
    static QStringList ShippedFileCandidates(const QString& relative, const QString& exeFolder = QString());
    // The first of ShippedFileCandidates that exists; the first candidate when none does.
    static QString FindShippedFile(const QString& relative, const QString& exeFolder = QString());
    // FindShippedFile("empty.mdb").
    static QString FindTemplate();

    QString ProgramFolder() const { return m_programFolder; } // with a trailing '/'
    QString TempFolder() const { return m_tempFolder; }       // with a trailing '/'
    QString DatabasePath() const { return m_databasePath; }
    QString TemplatePath() const { return m_templatePath; }
    QString ConnectionString() const { return Conn.ConnectionString(); }
    QStringList StartupProblems() const { return m_problems; }

    TDbConnection Conn;
    TRegConfig& Config() { return *m_config; }

    // Opens Conn; raises the engine's message naming the file. When neither
    // the database nor the template exists, raises instead that the template
    // is missing, naming every place it was looked for. A folder in the
    // database's place, and a file that is not a collection of this program
    // (no collection types: an empty file, another program's database), are
    // refused with a message saying so; the file is left as it is.
    void OpenDatabase();

    // Creates personal_<id> when missing and adds a column for every schema row
    // of the type that the table lacks. Raises at the first refused statement;
    // statements run before it stay done.
    void EnsureRecordTable(const QString& moduleId);

    int NewRecordId(); // uniform in 0 .. 2147483646
    static QString VersionText();
    static QString ColumnTypeForField(const QString& fieldType);

    // Opens a web address, folder or file with the desktop's default program.
    // Raises nothing; false when no program could be started for it (no
    // xdg-open, no handler), for the caller to report.
    bool ShellOpen(const QString& target);
    // ShellOpen(target); raises, naming what ("The help") and shownAs (the
    // address or file as the user knows it), when nothing opened it.
    void ShellOpenOrRaise(const QString& target, const QString& what, const QString& shownAs);

    // The help file help/index.html, looked for where the template is
    // (FindShippedFile).
    static QString HelpFilePath();
    // Opens the help file at topic (an anchor such as "contents"); raises when
    // the file is missing or nothing could open it.
    void ShowHelpTopic(const QString& topic);

    // Writes the embedded resource name into path, replacing any file there.
    static void ExtractResource(const QString& name, const QString& path);

    // Backup and restore. Both close the connection while they work and open
    // it again however they end; a failure is raised after the reopen.
    // progress, when given, hears how far the work has got and may cancel it.
    //
    // Compacts the database and writes it deflated as the one member
    // "collection.mdb" of a zip archive at path. The archive is written beside
    // path and takes its place only when complete, so an earlier archive of
    // that name survives a failed backup. The compacted copy replaces the
    // database (with its permissions and owner) only once the archive is
    // written. Without room or leave to write the compacted copy, the
    // database is archived as it is and the outcome says why. A failed or
    // cancelled backup leaves no archive, no working file and the database as
    // it was.
    TBackupOutcome BackupDatabase(const QString& path, const TBackupProgress& progress = {});
    // Replaces the database with the member "collection.mdb" of the archive at
    // path, keeping the previous file as collection.mdb.bak. The member is
    // extracted (after a check that the disk has room for it) and checked
    // (its CRC, and that it is a database of this program) before anything
    // is replaced: a failed restore leaves the current database as it was. The
    // restored file takes the permissions and owner of the one it replaces.
    // Fails at once when the data folder cannot be written. Returns false
    // when progress cancelled it before anything was replaced.
    bool RestoreDatabase(const QString& path, const TBackupProgress& progress = {});
    // Rewrites the database file compacted, in place, keeping its permissions
    // and owner. The connection must be closed. Fails, with the database
    // untouched, when there is no room for the compacted copy.
    void CompactDatabase();
    static QString ConnectionStringFor(const QString& path);

    // The program's window claims its database for as long as it runs, so that
    // a backup or restore from the command line does not pull it away under
    // the window. False when another live process holds the claim, or when the
    // claim cannot be made (a folder that cannot be written). Taking the
    // claim removes the working files that a killed backup or restore left.
    bool ClaimDatabase();
    bool DatabaseClaimedElsewhere() const;

    // Adapts a font to the system; on this platform fonts stay as they are.
    static void ApplyFont(QFont& font);
    // ApplyFont on a form's font and on that of every plain label it owns.
    static void ApplyFormFonts(QObject* form);

    // Shared text styles.
    QColor StyleDisabled;
    QFont StyleBold;
    QFont StyleMenuLabel;

private:
    void runWithConnectionClosed(const std::function<void()>& work);
    void placeRestoredFile(const QString& staged, TProgressTicker& ticker);
    void keepCurrentAsBackup(const QString& bak);
    bool putCompactedInPlace(const QString& compacted);
    void prepareTempFolder();
    void openSettings(const QString& settingsFile);
    void copyTemplate();

    QString m_programFolder;
    QString m_tempFolder;
    QString m_databasePath;
    QString m_templatePath;
    QStringList m_templateSearched; // where the template was looked for
    QStringList m_problems;
    std::unique_ptr<TRegConfig> m_config;
    std::unique_ptr<QLockFile> m_claim;
    std::mt19937 m_random;
};
