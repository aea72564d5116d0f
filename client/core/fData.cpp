#include "fData.h"

#include "uZipHelper.h"

#include <QCoreApplication>
#include <QCursor>
#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPalette>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUrl>

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

// The core library is static: its embedded resources must be registered by hand.
static void initCoreResources() { Q_INIT_RESOURCE(core); }

namespace {
TDataMod* g_instance = nullptr;

QString withSlash(const QString& folder)
{
    QString f = QDir::cleanPath(QDir(folder).absolutePath());
    return f.endsWith('/') ? f : f + '/';
}

bool folderIsWritable(const QString& folder)
{
    const QFileInfo info(folder);
    return info.isDir() && info.isWritable();
}
} // namespace

TDataMod::TDataMod(const TDataModOptions& options, QObject* parent) : QObject(parent)
{
    initCoreResources();
    m_random.seed(std::random_device{}() ^ static_cast<unsigned>(QDateTime::currentMSecsSinceEpoch()));
    m_programFolder = withSlash(options.programFolder.isEmpty() ? ResolveProgramFolder() : options.programFolder);
    m_tempFolder = m_programFolder + "Temp/";
    m_databasePath = m_programFolder + "collection.mdb";
    m_templateSearched = options.templatePath.isEmpty() ? ShippedFileCandidates(QStringLiteral("empty.mdb")) : QStringList{options.templatePath};
    m_templatePath = options.templatePath.isEmpty() ? FindTemplate() : options.templatePath;

    prepareTempFolder();
    openSettings(options.settingsFile);
    copyTemplate();
    Conn.SetConnectionString(QStringLiteral("Provider=%1;Data Source=%2").arg(QLatin1String(JetProvider), m_databasePath));

    // Without a GUI application (backup from the command line) there is no
    // palette or font to ask for; the styles keep Qt's defaults then.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        StyleDisabled = QGuiApplication::palette().color(QPalette::Disabled, QPalette::WindowText);
        StyleBold = QGuiApplication::font();
    } else {
        StyleDisabled = QColor(Qt::gray);
    }
    StyleBold.setBold(true);
    StyleMenuLabel = StyleBold;
    ApplyFont(StyleBold);
    ApplyFont(StyleMenuLabel);
    g_instance = this;
}

TDataMod::~TDataMod()
{
    Conn.Close();
    if (g_instance == this)
        g_instance = nullptr;
}

TDataMod* TDataMod::Instance() { return g_instance; }

QString TDataMod::ResolveProgramFolder(const QString& dataDir)
{
    if (!dataDir.isEmpty())
        return withSlash(dataDir);
    return ProgramFolderFor(QCoreApplication::applicationDirPath(),
                            QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + '/' + ApplicationTitle);
}

QString TDataMod::ProgramFolderFor(const QString& exeFolder, const QString& userFolder)
{
    // Being able to write the folder is not enough: root can write /usr/bin.
    if (QFileInfo::exists(exeFolder + "/empty.mdb") && folderIsWritable(exeFolder))
        return withSlash(exeFolder);
    return withSlash(userFolder);
}

QStringList TDataMod::ShippedFileCandidates(const QString& relative, const QString& exeFolder)
{
    const QString exe = exeFolder.isEmpty() ? QCoreApplication::applicationDirPath() : exeFolder;
    QStringList candidates;
    for (const QString& folder : {exe, exe + "/../share/tovra", QStringLiteral(TOVRA_DATADIR)}) {
        const QString path = QDir::cleanPath(QDir(folder).absoluteFilePath(relative));
        if (!candidates.contains(path))
            candidates << path;
    }
    return candidates;
}

QString TDataMod::FindShippedFile(const QString& relative, const QString& exeFolder)
{
    const QStringList candidates = ShippedFileCandidates(relative, exeFolder);
    for (const QString& path : candidates)
        if (QFileInfo::exists(path))
            return path;
    return candidates.first();
}

QString TDataMod::FindTemplate() { return FindShippedFile(QStringLiteral("empty.mdb")); }

void TDataMod::prepareTempFolder()
{
    if (!QDir().mkpath(m_tempFolder)) {
        m_problems << tr("Cannot create the folder %1.").arg(QDir::toNativeSeparators(m_tempFolder));
        return;
    }
    try {
        ExtractResource("REPORT", m_tempFolder + "report.css");
    } catch (const Exception& e) {
        m_problems << e.message();
    }
}

void TDataMod::openSettings(const QString& settingsFile)
{
    const QString root = QStringLiteral("\\SOFTWARE\\") + ApplicationTitle;
    try {
        m_config = std::make_unique<TRegConfig>(root, settingsFile);
        m_problems << m_config->Problems();
        return;
    } catch (const Exception& e) {
        m_problems << e.message();
    }
    // A damaged store is kept aside, never overwritten, and the program starts
    // with fresh settings.
    const QString file = settingsFile.isEmpty() ? TRegConfig::FileForRoot(root) : settingsFile;
    try {
        const QString kept = TRegConfig::SetAsideDamagedFile(file);
        m_problems << tr("The damaged settings were kept as %1; the program starts with fresh settings.").arg(QDir::toNativeSeparators(kept));
        m_config = std::make_unique<TRegConfig>(root, settingsFile);
    } catch (const Exception& e) {
        // Last resort: settings live in the Temp folder for this run only.
        m_problems << e.message();
        m_config = std::make_unique<TRegConfig>(root, m_tempFolder + "settings-this-run.json");
    }
}

void TDataMod::copyTemplate()
{
    if (QFileInfo::exists(m_databasePath))
        return; // an existing database is never touched
    if (!QFileInfo::exists(m_templatePath))
        return; // reported when the connection opens
    const QString partial = m_databasePath + ".copying";
    QFile::remove(partial);
    if (!QFile::copy(m_templatePath, partial)) {
        m_problems << tr("Cannot copy the template %1 to %2.").arg(QDir::toNativeSeparators(m_templatePath), QDir::toNativeSeparators(m_databasePath));
        return;
    }
    // The template may be installed read-only; the copy belongs to the user.
    QFile::setPermissions(partial, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    if (!QFile::rename(partial, m_databasePath)) {
        QFile::remove(partial);
        m_problems << tr("Cannot create the database %1.").arg(QDir::toNativeSeparators(m_databasePath));
    }
}

void TDataMod::OpenDatabase()
{
    if (!QFileInfo::exists(m_databasePath) && !QFileInfo::exists(m_templatePath)) {
        QStringList places;
        for (const QString& path : std::as_const(m_templateSearched))
            places << QDir::toNativeSeparators(path);
        throw Exception(tr("The template empty.mdb is missing, so the database %1 cannot be made. "
                           "The template was looked for as:\n%2")
                            .arg(QDir::toNativeSeparators(m_databasePath), places.join('\n')));
    }
    const QString shown = QDir::toNativeSeparators(m_databasePath);
    if (QFileInfo(m_databasePath).isDir())
        throw Exception(tr("%1 is a folder, not a database file. Move or rename that folder; the next start then "
                           "makes a new database from the template.")
                            .arg(shown));
    Conn.Open();
    if (!Conn.TableExists("module") || !Conn.TableExists("schema")) {
        Conn.Close();
        throw Exception(tr("%1 is not a collection of %2: it has no collection types (it may be empty, or another "
                           "program's database). It has been left as it is. Restore a backup, or move the file "
                           "away; the next start then makes a new database from the template.")
                            .arg(shown, QLatin1String(ApplicationTitle)));
    }
}

QString TDataMod::ConnectionStringFor(const QString& path)
{
    return QStringLiteral("Provider=%1;Data Source=%2").arg(QLatin1String(JetProvider), path);
}

namespace {
const char* const kBackupMember = "collection.mdb";

// Renames from over to in one step, replacing to: at no moment is there no file at to.
bool replaceFile(const QString& from, const QString& to)
{
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

QString systemError() { return QString::fromLocal8Bit(std::strerror(errno)); }
} // namespace

bool TDataMod::ClaimDatabase()
{
    if (m_claim && m_claim->isLocked())
        return true;
    m_claim = std::make_unique<QLockFile>(m_databasePath + ".lock");
    m_claim->setStaleLockTime(0); // only a dead owner makes the claim stale
    if (!m_claim->tryLock(0))
        return false;
    // Whoever held the claim before is gone: what it was writing is stale.
    BackupFiles::RemoveLeftovers(m_databasePath);
    return true;
}

bool TDataMod::DatabaseClaimedElsewhere() const
{
    if (m_claim && m_claim->isLocked())
        return false;
    QLockFile probe(m_databasePath + ".lock");
    probe.setStaleLockTime(0);
    if (probe.tryLock(0)) {
        probe.unlock();
        return false;
    }
    return probe.error() == QLockFile::LockFailedError;
}

void TDataMod::runWithConnectionClosed(const std::function<void()>& work)
{
    Conn.Close();
    std::exception_ptr failure;
    try {
        work();
    } catch (...) {
        failure = std::current_exception();
    }
    // The program stays usable after a failure: the database in place (the
    // old one when the work failed) is opened again.
    try {
        OpenDatabase();
    } catch (const Exception&) {
        if (!failure)
            throw;
    }
    if (failure)
        std::rethrow_exception(failure);
}

void TDataMod::CompactDatabase()
{
    TProgressTicker quiet({});
    QString why;
    if (!BackupFiles::CompactInto(m_databasePath, m_databasePath + ".tmp", quiet, &why))
        throw Exception(tr("The database %1 was not compacted: %2.").arg(QDir::toNativeSeparators(m_databasePath), why));
    if (!putCompactedInPlace(m_databasePath + ".tmp"))
        throw Exception(tr("The database %1 was not compacted: %2.").arg(QDir::toNativeSeparators(m_databasePath), systemError()));
}

// The compacted copy takes the database's place in one step, with the
// database's permissions and owner; should that fail, the database stays as
// it was and the copy goes.
bool TDataMod::putCompactedInPlace(const QString& compacted)
{
    BackupFiles::KeepAccess(m_databasePath, compacted);
    if (replaceFile(compacted, m_databasePath))
        return true;
    const int error = errno;
    QFile::remove(compacted);
    errno = error;
    return false;
}

TBackupOutcome TDataMod::BackupDatabase(const QString& path, const TBackupProgress& progress)
{
    TBackupOutcome outcome;
    TProgressTicker ticker(progress);
    runWithConnectionClosed([&] {
        const QString compacted = m_databasePath + ".tmp";
        const QString partial = path + ".part";
        BackupFiles::NotePartialArchive(m_databasePath, partial);
        try {
            TZipWriter::CheckFits(kBackupMember, QFileInfo(m_databasePath).size(), true);
            QString why;
            outcome.compacted = BackupFiles::CompactInto(m_databasePath, compacted, ticker, &why);
            // The archive is made from the compacted copy, which replaces the
            // database only afterwards: a cancel or failure until then leaves
            // the database as it was.
            BackupFiles::WriteArchive(outcome.compacted ? compacted : m_databasePath, path, ticker);
            if (outcome.compacted && !putCompactedInPlace(compacted)) {
                outcome.compacted = false;
                why = systemError();
            }
            if (!outcome.compacted)
                outcome.note = tr("The database was not compacted: %1. The backup holds it as it is.").arg(why);
        } catch (const Exception&) {
            QFile::remove(compacted);
            QFile::remove(compacted + "-journal");
            BackupFiles::ForgetPartialArchive(m_databasePath, partial);
            if (!ticker.Cancelled())
                throw;
            outcome = TBackupOutcome();
            outcome.cancelled = true;
            return;
        }
        BackupFiles::ForgetPartialArchive(m_databasePath, partial);
    });
    return outcome;
}

namespace {
const char* const NothingRestored = QT_TRANSLATE_NOOP("TDataMod", "Nothing was restored: the current database is unchanged.");
}

bool TDataMod::RestoreDatabase(const QString& path, const TBackupProgress& progress)
{
    bool restored = false;
    TProgressTicker ticker(progress);
    runWithConnectionClosed([&] {
        if (!BackupFiles::FolderWritable(m_programFolder))
            throw Exception(tr("The folder %1 cannot be written, so no backup can be restored into it.")
                                .arg(QDir::toNativeSeparators(m_programFolder))
                            + ' ' + tr(NothingRestored));
        TZipReader zip(path);
        TZipEntry entry;
        bool found = false;
        try {
            found = zip.FindFirst(kBackupMember, entry);
        } catch (const Exception& e) {
            throw Exception(e.message() + "\n\n" + tr(NothingRestored));
        }
        if (!found)
            throw Exception(path + " does not contain a valid backup.");
        const QString staged = m_databasePath + ".restoring";
        try {
            BackupFiles::ExtractMember(zip, entry, path, staged, ticker);
            placeRestoredFile(staged, ticker);
            restored = true;
        } catch (const Exception&) {
            QFile::remove(staged);
            if (!ticker.Cancelled())
                throw;
        }
    });
    return restored;
}

// Checks the extracted file, keeps the current database as .bak and puts the
// extracted file in its place.
void TDataMod::placeRestoredFile(const QString& staged, TProgressTicker& ticker)
{
    {
        TDbConnection check;
        check.SetConnectionString(ConnectionStringFor(staged));
        try {
            check.Open();
        } catch (const Exception& e) {
            throw Exception(tr("The backup does not hold a database of this program (%1).").arg(e.message()) + ' ' + tr(NothingRestored));
        }
        if (!check.TableExists("module") || !check.TableExists("schema"))
            throw Exception(tr("The backup does not hold a database of this program: it has no collection types.") + ' ' + tr(NothingRestored));
    }
    // From here on the work is not cancelled: it ends in one rename.
    ticker.Start(TBackupStep::PuttingInPlace, 0);
    const QString bak = m_databasePath + ".bak";
    if (QFileInfo::exists(m_databasePath)) {
        keepCurrentAsBackup(bak);
        BackupFiles::KeepAccess(m_databasePath, staged);
    }
    // Journal files beside the database belong to the old file: they go with
    // its copy, never to be applied to the restored one.
    for (const char* side : {"-journal", "-wal", "-shm"}) {
        const QString from = m_databasePath + side;
        if (QFileInfo::exists(from)) {
            QFile::remove(bak + side);
            if (!QFile::rename(from, bak + side))
                QFile::remove(from);
        }
    }
    if (!replaceFile(staged, m_databasePath))
        throw Exception(tr("Cannot replace the database %1: %2. Nothing was restored.").arg(QDir::toNativeSeparators(m_databasePath), systemError()));
}

// The current database becomes bak: a second name for the same file when the
// file system allows it (no room needed), else a copy.
void TDataMod::keepCurrentAsBackup(const QString& bak)
{
    QFile::remove(bak);
    if (::link(QFile::encodeName(m_databasePath).constData(), QFile::encodeName(bak).constData()) == 0)
        return;
    QFile current(m_databasePath);
    if (!current.copy(bak)) {
        const QString reason = current.errorString();
        QFile::remove(bak);
        throw Exception(tr("Cannot keep the current database as %1: %2.").arg(QDir::toNativeSeparators(bak), reason) + ' ' + tr(NothingRestored));
    }
}

QString TDataMod::ColumnTypeForField(const QString& fieldType)
{
    if (fieldType == "Number")
        return QStringLiteral("INTEGER");
    if (fieldType == "Number$")
        return QStringLiteral("CURRENCY");
    if (fieldType == "NumberF")
        return QStringLiteral("DOUBLE");
    if (fieldType == "Bool")
        return QStringLiteral("YESNO");
    if (fieldType == "DateTime")
        return QStringLiteral("DATETIME");
    if (fieldType == "LongText")
        return QStringLiteral("MEMO");
    if (fieldType == "Image")
        return QStringLiteral("LONGBINARY");
    return QStringLiteral("TEXT(100) WITH COMP NULL");
}

void TDataMod::EnsureRecordTable(const QString& moduleId)
{
    const QString table = "personal_" + moduleId;
    if (!Conn.TableExists(table)) {
        Conn.Execute(QStringLiteral("CREATE TABLE [personal_%1] (rec_id INTEGER, rec_dirty YESNO, rec_private YESNO, rec_master INTEGER, rec_asin TEXT(30) WITH COMP NULL)").arg(moduleId.toLower()));
        Conn.Execute(QStringLiteral("CREATE INDEX PrimaryKey ON [personal_%1] (rec_id) WITH PRIMARY").arg(moduleId));
    }

    QStringList existing;
    for (const TDbColumn& c : Conn.Columns(table))
        existing << c.name.toLower();

    // Long texts, then pictures, go after the short fields: a record's values
    // lie in the file in column order, and a picture that spills over into
    // pages of its own would otherwise have to be walked through to reach
    // every field after it, each time the grid's columns are read.
    QStringList statements[3]; // short fields, long texts, pictures
    {
        TDbReader schema(Conn, QStringLiteral("SELECT * FROM [schema] WHERE s_module = \"%1\" ORDER BY s_ctl_pos").arg(moduleId));
        while (schema.Next()) {
            const QString field = schema.Value("s_field").toString();
            const QString type = schema.Value("s_type").toString();
            if (existing.contains(field.toLower()))
                continue;
            existing << field.toLower(); // a field listed twice is added once
            const int place = type == "Image" ? 2 : type == "LongText" ? 1 : 0;
            statements[place] << QStringLiteral("ALTER TABLE [personal_%1] ADD COLUMN [%2] %3").arg(moduleId, field, ColumnTypeForField(type));
        }
    }
    for (const QStringList& place : statements)
        for (const QString& sql : place)
            Conn.Execute(sql);
}

int TDataMod::NewRecordId()
{
    std::uniform_int_distribution<int> range(0, 2147483646);
    return range(m_random);
}

QString TDataMod::VersionText()
{
    return QStringLiteral("%1.%2.%3").arg(TOVRA_VERSION_MAJOR).arg(TOVRA_VERSION_MINOR).arg(TOVRA_VERSION_PATCH);
}

TWaitCursor::TWaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
TWaitCursor::~TWaitCursor() { QGuiApplication::restoreOverrideCursor(); }

bool TDataMod::ShellOpen(const QString& target)
{
    const TWaitCursor wait;
    return QDesktopServices::openUrl(target.contains("://") ? QUrl(target) : QUrl::fromLocalFile(target));
}

void TDataMod::ShellOpenOrRaise(const QString& target, const QString& what, const QString& shownAs)
{
    // Without a desktop (no xdg-open, or nothing that handles the address)
    // the command would otherwise do nothing at all.
    if (!ShellOpen(target))
        throw Exception(tr("%1 could not be opened: no web browser or file manager could be started.\n\n%2")
                            .arg(what, shownAs.contains("://") ? shownAs : QDir::toNativeSeparators(shownAs)));
}

QString TDataMod::HelpFilePath() { return FindShippedFile(QStringLiteral("help/index.html")); }

void TDataMod::ShowHelpTopic(const QString& topic)
{
    const QString path = HelpFilePath();
    if (!QFileInfo::exists(path))
        throw Exception(tr("The help file %1 cannot be found.").arg(QDir::toNativeSeparators(path)));
    QUrl url = QUrl::fromLocalFile(path);
    url.setFragment(topic);
    ShellOpenOrRaise(url.toString(), tr("The help"), path);
}

void TDataMod::ExtractResource(const QString& name, const QString& path)
{
    QFile resource(":/" + name);
    if (!resource.open(QIODevice::ReadOnly))
        throw Exception::fmt("The program has no resource %1.", name);
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(resource.readAll()) < 0 || !out.commit())
        throw Exception::fmt("Cannot write %1: %2", QDir::toNativeSeparators(path), out.errorString());
}

void TDataMod::ApplyFont(QFont& font)
{
    // The program adapts fonts only on the one system whose default dialog font
    // needed it; Linux desktops already hand out their own font.
    Q_UNUSED(font);
}

void TDataMod::ApplyFormFonts(QObject* form)
{
    if (!form)
        return;
    auto adapt = [](QObject* o) {
        const QVariant v = o->property("font");
        if (!v.canConvert<QFont>())
            return;
        QFont f = v.value<QFont>();
        ApplyFont(f);
        o->setProperty("font", f);
    };
    adapt(form);
    for (QObject* child : form->findChildren<QObject*>())
        if (qstrcmp(child->metaObject()->className(), "QLabel") == 0)
            adapt(child);
}
