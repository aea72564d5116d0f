/*
 * Implements the settings store: the helpers every TConfigStorage shares (section names for
 * windows and controls, the fixed text form of date-times, copying Qt properties through the typed
 * reads and writes) and TRegConfig, which holds the whole JSON settings file in m_root. The
 * constructor loads the file, creating it when missing, or keeps a .bad copy and mends parts of
 * the wrong shape. SetSection resolves each part of a section path to its stored key, ignoring
 * case, and records those keys in m_currentPath, which CurrentNode walks for every read and write.
 * Each change builds a new root with WithChange and hands it to Commit, which saves it and puts
 * the old root back if saving fails.
 */
#include "uAppConfig.h"

#include "uError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QMetaProperty>
#include <QSaveFile>
#include <QStandardPaths>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <utility>

namespace {

// JSON keys of a section node and of a value entry; the kind tags are compared exactly, so an
// entry whose tag differs in case counts as another kind.
const QString kValues = QStringLiteral("values");
const QString kSections = QStringLiteral("sections");
const QString kKind = QStringLiteral("kind");
const QString kValue = QStringLiteral("value");
const QString kKindString = QStringLiteral("string");
const QString kKindInt = QStringLiteral("int");
const QString kKindBinary = QStringLiteral("binary");

// DateTimeToText drops the time only at exactly 00:00:00; TextToDateTime accepts either form.
const QString kDateFormat = QStringLiteral("yyyy-MM-dd");
const QString kDateTimeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");

[[noreturn]] void FailDataType(const QString& name)
{
    throw Exception::fmt("Invalid data type for '%1'", name);
}

QStringList SectionParts(const QString& path)
{
    // Empty parts are dropped, so "\SOFTWARE\App\" gives ["SOFTWARE", "App"] and "" gives no
    // parts, which is the root.
    return path.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
}

// Names are matched ignoring case, as the registry does; the stored key keeps
// the case it was first written with.
QString StoredKey(const QJsonObject& object, const QString& name)
{
    // An exact match is returned at once; otherwise the first key equal ignoring case wins. The
    // empty result is what callers test for absence.
    if (object.contains(name))
        return name;
    for (auto it = object.begin(); it != object.end(); ++it)
        if (it.key().compare(name, Qt::CaseInsensitive) == 0)
            return it.key();
    return QString();
}

QJsonObject NewSectionNode()
{
    return QJsonObject{{kValues, QJsonObject()}, {kSections, QJsonObject()}};
}

QJsonObject ChildNode(const QJsonObject& node, const QString& key)
{
    // A missing or non-object step yields an empty object, so walking a path that is not in the
    // tree gives an empty node instead of failing.
    return node.value(kSections).toObject().value(key).toObject();
}

// QJsonObject is a value: a change deep in the tree rebuilds the path to it.
QJsonObject WithChange(QJsonObject node, const QStringList& path, int depth,
                       const std::function<void(QJsonObject&)>& change)
{
    if (!node.contains(kValues))
        node[kValues] = QJsonObject();  // sections made on the way look like any other
    // At the last depth the change runs on the target node; on the way back each level puts its
    // rebuilt child into its own copy of sections. For path ["Controls", "Main"] the root,
    // Controls and Main are all rebuilt.
    if (depth == path.size()) {
        change(node);
        return node;
    }
    QJsonObject sections = node.value(kSections).toObject();
    // A missing child starts as an empty object; the recursion gives it a values object, and
    // sections only when the path goes deeper.
    sections[path[depth]] = WithChange(sections.value(path[depth]).toObject(), path, depth + 1, change);
    node[kSections] = sections;
    return node;
}

QJsonObject Entry(const QString& kind, const QJsonValue& value)
{
    return QJsonObject{{kKind, kind}, {kValue, value}};
}

QString KindOf(const QJsonObject& entry) { return entry.value(kKind).toString(); }

// --- properties ---

enum class PropertyKind { Skip, Integer, Float, Text };

// Decides how a property is stored; Bool falls under Integer, so yes/no properties are kept as 1
// or 0 and IntegerToProperty turns them back into bool.
PropertyKind KindOf(const QMetaProperty& p)
{
    if (!p.isReadable() || !p.isWritable() || qstrcmp(p.name(), "objectName") == 0)
        return PropertyKind::Skip;
    if (p.isFlagType())  // sets of flags are not plain enumerations
        return PropertyKind::Skip;
    if (p.isEnumType())
        return PropertyKind::Integer;
    switch (p.metaType().id()) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::Short: case QMetaType::UShort:
    case QMetaType::Char: case QMetaType::SChar: case QMetaType::UChar: case QMetaType::Bool:
        return PropertyKind::Integer;
    case QMetaType::Double: case QMetaType::Float:
        return PropertyKind::Float;
    case QMetaType::QString:
        return PropertyKind::Text;
    default:
        return PropertyKind::Skip;
    }
}

int PropertyToInteger(const QMetaProperty& p, const QVariant& value)
{
    // An unsigned value above the int range keeps its bits as a negative int, e.g. 4294967295 is
    // stored as -1; IntegerToProperty casts it back to uint.
    if (p.metaType().id() == QMetaType::UInt)
        return static_cast<int>(value.toUInt());  // kept as its 32 bits
    return value.toInt();
}

QVariant IntegerToProperty(const QMetaProperty& p, int value)
{
    switch (p.metaType().id()) {
    case QMetaType::UInt: return QVariant(static_cast<uint>(value));
    case QMetaType::Bool: return QVariant(value != 0);
    default: return QVariant(value);
    }
}

// --- shape of the file ---

QString SectionName(const QString& path) { return path.isEmpty() ? QStringLiteral("(root)") : path; }

// A copy of node in which every part of the wrong shape (values or sections
// that are not objects, a section that is not an object) is emptied; each
// such part is named in wrong. Entries of unknown kinds are no wrong shape:
// they are kept.
QJsonObject WithoutWrongShapes(QJsonObject node, const QString& path, QStringList& wrong)
{
    // Each check replaces only the wrong part. A sections value that is not an object ends the
    // descent, as nothing below it can be kept.
    if (node.contains(kValues) && !node.value(kValues).isObject()) {
        wrong << QStringLiteral("the values of section %1").arg(SectionName(path));
        node[kValues] = QJsonObject();
    }
    if (!node.contains(kSections))
        return node;
    if (!node.value(kSections).isObject()) {
        wrong << QStringLiteral("the sections of section %1").arg(SectionName(path));
        node[kSections] = QJsonObject();
        return node;
    }
    QJsonObject sections = node.value(kSections).toObject();
    for (auto it = sections.begin(); it != sections.end(); ++it) {
        // Child paths are joined with "\" like section names, so messages read e.g. "section
        // Controls\Main".
        const QString child = path.isEmpty() ? it.key() : path + QLatin1Char('\\') + it.key();
        if (!it.value().isObject()) {
            wrong << QStringLiteral("section %1, which is not a section").arg(child);
            // The key is kept with an empty section node in place of the bad value.
            it.value() = NewSectionNode();
        } else {
            it.value() = WithoutWrongShapes(it.value().toObject(), child, wrong);
        }
    }
    node[kSections] = sections;
    return node;
}

QString FreeBadName(const QString& filePath)
{
    QString target = filePath + QStringLiteral(".bad");
    // Tries .bad, then .bad1, .bad2, ... until a name is not on disk; the name is only checked
    // here, not reserved.
    for (int n = 1; QFileInfo::exists(target); ++n)
        target = filePath + QStringLiteral(".bad") + QString::number(n);
    return target;
}

} // namespace

// --- TConfigStorage -----------------------------------------------------------

void TConfigStorage::SetSection(const QString& name) { m_section = name; }

void TConfigStorage::SetSection(const QObject& control)
{
    SetSection(IsForm(control) ? FormSection(control) : ControlSection(control));
}

bool TConfigStorage::IsForm(const QObject& object)
{
    // Only the object itself is tested; a parented dialog counts as a control here.
    return object.isWindowType() || (object.isWidgetType() && !object.parent());
}

QString TConfigStorage::FormSection(const QObject& form)
{
    return QStringLiteral("Controls\\") + QLatin1String(form.metaObject()->className());
}

QString TConfigStorage::ControlSection(const QObject& control)
{
    const QObject* owner = control.parent();
    if (!owner)
        throw Exception::fmt("Control %1 must have an owner.", control.objectName());
    // The owner is the direct parent only, so one section is named by the parent's class and the
    // control's objectName.
    return QStringLiteral("Controls\\") + QLatin1String(owner->metaObject()->className())
        + QLatin1Char('\\') + control.objectName();
}

QString TConfigStorage::DateTimeToText(const QDateTime& value)
{
    if (value.time() == QTime(0, 0))
        return value.date().toString(kDateFormat);
    return value.toString(kDateTimeFormat);
}

QDateTime TConfigStorage::TextToDateTime(const QString& text)
{
    // The full form is tried first; only when it fails is date-only text read as that date at
    // midnight.
    QDateTime value = QDateTime::fromString(text, kDateTimeFormat);
    if (!value.isValid()) {
        const QDate date = QDate::fromString(text, kDateFormat);
        if (date.isValid())
            value = QDateTime(date, QTime(0, 0));
    }
    if (!value.isValid())
        throw Exception::fmt("'%1' is not a valid date and time", text);
    return value;
}

void TConfigStorage::SaveProperties(const QObject& object, const QString& prefix)
{
    const QMetaObject* meta = object.metaObject();
    // propertyCount includes inherited properties, QObject's objectName among them, which KindOf
    // skips.
    for (int i = 0; i < meta->propertyCount(); ++i) {
        const QMetaProperty p = meta->property(i);
        const QString name = prefix + QLatin1String(p.name());
        switch (KindOf(p)) {
        case PropertyKind::Integer: WriteInteger(name, PropertyToInteger(p, p.read(&object))); break;
        case PropertyKind::Float: WriteFloat(name, p.read(&object).toDouble()); break;
        case PropertyKind::Text: WriteString(name, p.read(&object).toString()); break;
        case PropertyKind::Skip: break;
        }
    }
}

void TConfigStorage::LoadProperties(QObject& object, const QString& prefix)
{
    const QMetaObject* meta = object.metaObject();
    for (int i = 0; i < meta->propertyCount(); ++i) {
        const QMetaProperty p = meta->property(i);
        const QString name = prefix + QLatin1String(p.name());
        const PropertyKind kind = KindOf(p);
        // Absent values leave the property as it is; unlike the reads with a default, nothing is
        // written.
        if (kind == PropertyKind::Skip || !ValueExists(name))
            continue;
        QVariant value;
        switch (kind) {
        case PropertyKind::Integer: value = IntegerToProperty(p, ReadInteger(name, 0)); break;
        // The property's current value is the default, so a float stored with another kind leaves
        // the property unchanged, as ReadFloat returns the default.
        case PropertyKind::Float: value = ReadFloat(name, p.read(&object).toDouble()); break;
        case PropertyKind::Text: value = ReadString(name, QString()); break;
        case PropertyKind::Skip: break;
        }
        p.write(&object, value);
    }
}

// --- TRegConfig ---------------------------------------------------------------

TRegConfig::TRegConfig(const QString& rootPath, const QString& filePath)
    : m_rootPath(rootPath)
{
    // Trailing backslashes go only from RootPath; FileForRoot gets rootPath as given, whose empty
    // parts are dropped anyway.
    while (m_rootPath.endsWith(QLatin1Char('\\')))
        m_rootPath.chop(1);
    m_filePath = filePath.isEmpty() ? FileForRoot(rootPath) : filePath;
    Load();
}

QString TRegConfig::FileForRoot(const QString& rootPath)
{
    QStringList parts = SectionParts(rootPath);
    // A leading SOFTWARE goes only when a name follows: "\SOFTWARE\App" gives "App", while
    // "\SOFTWARE\" keeps ["SOFTWARE"] and is rejected below, which refuses SOFTWARE in any
    // remaining part.
    if (parts.size() > 1 && parts.first().compare(QLatin1String("SOFTWARE"), Qt::CaseInsensitive) == 0)
        parts.removeFirst();
    const bool usable = !parts.isEmpty()
        && std::none_of(parts.begin(), parts.end(), [](const QString& part) {
               // ".", ".." or a "/" would make the joined folder path point outside a folder of
               // its own name or split one name into several folders.
               return part == QLatin1String(".") || part == QLatin1String("..") || part.contains(QLatin1Char('/'))
                   || part.compare(QLatin1String("SOFTWARE"), Qt::CaseInsensitive) == 0;
           });
    if (!usable)
        throw Exception::fmt("Invalid settings root path '%1'.", rootPath);
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (folder.isEmpty())
        throw Exception(QStringLiteral("The user's configuration folder is unknown."));
    // Each remaining part becomes a nested folder under the configuration location.
    return folder + QLatin1Char('/') + parts.join(QLatin1Char('/')) + QStringLiteral("/settings.json");
}

QString TRegConfig::SetAsideDamagedFile(const QString& filePath)
{
    const QString target = FreeBadName(filePath);
    QFile file(filePath);
    if (!file.rename(target))
        throw Exception::fmt("Cannot rename \"%1\" to \"%2\". %3", filePath, target, file.errorString());
    return target;
}

void TRegConfig::Load()
{
    QFile file(m_filePath);
    if (!file.exists()) {
        // A missing file is written at once with an empty root, so a location that cannot be saved
        // to fails at construction.
        m_root = NewSectionNode();
        Save();
        return;
    }
    if (!file.open(QIODevice::ReadOnly))
        throw Exception::fmt("Cannot read the settings file \"%1\". %2", m_filePath, file.errorString());
    // The size is checked before readAll, so an oversized file is never read into memory.
    if (file.size() > MaxFileSize)
        throw Exception::fmt("The settings file \"%1\" is damaged (%2 bytes, far more than settings ever take) and "
                             "has been left as it is.",
                             m_filePath, QString::number(file.size()));
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError)
        throw Exception::fmt("The settings file \"%1\" is damaged (%2 at offset %3) and has been left as it is.",
                             m_filePath, error.errorString(), QString::number(error.offset));
    if (!document.isObject())
        throw Exception::fmt("The settings file \"%1\" is damaged (no settings object) and has been left as it is.",
                             m_filePath);
    QStringList wrong;
    // The mended tree lives only in memory; the file is rewritten on the next change.
    m_root = WithoutWrongShapes(document.object(), QString(), wrong);
    if (wrong.isEmpty())
        return;
    // The file as it was is kept before the store ever writes the mended one.
    const QString kept = FreeBadName(m_filePath);
    // The copy goes to a name that FreeBadName found unused; if it fails, construction fails
    // instead of going on with a tree that a later save would write over the only copy.
    if (!QFile::copy(m_filePath, kept))
        throw Exception::fmt("The settings file \"%1\" is damaged (%2 not as expected) and has been left as it is.",
                             m_filePath, wrong.join(QStringLiteral(", ")));
    m_problems << QStringLiteral("Parts of the settings file \"%1\" were not as expected and have been dropped: %2. "
                                 "The file as it was is kept as \"%3\".")
                      .arg(m_filePath, wrong.join(QStringLiteral(", ")), kept);
}

void TRegConfig::Save() const
{
    const QString folder = QFileInfo(m_filePath).absolutePath();
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(folder))
        throw Exception::fmt("Cannot save the settings to \"%1\". Cannot create the folder \"%2\".", m_filePath, folder);
    QSaveFile file(m_filePath);
    const QByteArray data = QJsonDocument(m_root).toJson(QJsonDocument::Indented);
    // The store holds the website password: readable by its owner only.
    const bool written = file.open(QIODevice::WriteOnly)
        && file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)
        && file.write(data) == data.size()
        && file.commit();
    // The steps short-circuit, so the QSaveFile is committed only when opening, permissions and
    // the full write succeeded; otherwise the previous file stays.
    if (!written)
        throw Exception::fmt("Cannot save the settings to \"%1\". %2", m_filePath, file.errorString());
}

void TRegConfig::Commit(const QJsonObject& root)
{
    // m_root is replaced before Save because Save writes m_root.
    const QJsonObject before = std::exchange(m_root, root);
    try {
        Save();
    } catch (...) {
        m_root = before;  // memory and file keep telling the same
        throw;
    }
}

void TRegConfig::SetSection(const QString& name)
{
    QStringList path;
    QJsonObject node = m_root;
    bool created = false;
    // Each part is looked up under the node reached so far; once one is missing, later parts are
    // missing too and keep the given case. With "controls" stored, "Controls\Main" gives
    // ["controls", "Main"] and a commit.
    for (const QString& part : SectionParts(name)) {
        QString key = StoredKey(node.value(kSections).toObject(), part);
        if (key.isEmpty()) {
            key = part;
            created = true;
        }
        path << key;
        node = ChildNode(node, key);
    }
    if (created)  // a section exists in the file as soon as it is current
        Commit(WithChange(m_root, path, 0, [](QJsonObject&) {}));
    // Set only after a successful commit, so a failing SetSection leaves the previous section
    // current.
    m_currentPath = path;
    TConfigStorage::SetSection(name);
}

QJsonObject TRegConfig::CurrentNode() const
{
    QJsonObject node = m_root;
    for (const QString& key : m_currentPath)
        node = ChildNode(node, key);
    return node;
}

QJsonObject TRegConfig::FindEntry(const QString& name) const
{
    const QJsonObject values = CurrentNode().value(kValues).toObject();
    const QString key = StoredKey(values, name);
    // An entry that is not an object reads as an empty one, whose kind is empty, so the typed
    // reads fail on it.
    return key.isEmpty() ? QJsonObject() : values.value(key).toObject();
}

void TRegConfig::PutEntry(const QString& name, const QJsonObject& entry)
{
    QJsonObject values = CurrentNode().value(kValues).toObject();
    QString key = StoredKey(values, name);
    if (key.isEmpty())
        key = name;
    else if (values.value(key) == entry)
        return;  // unchanged: nothing to write
    values[key] = entry;
    // The whole values object of the current section is replaced in the rebuilt tree.
    Commit(WithChange(m_root, m_currentPath, 0, [&values](QJsonObject& section) { section[kValues] = values; }));
}

bool TRegConfig::ValueExists(const QString& name)
{
    return !StoredKey(CurrentNode().value(kValues).toObject(), name).isEmpty();
}

void TRegConfig::WriteString(const QString& name, const QString& value)
{
    PutEntry(name, Entry(kKindString, value));
}

QString TRegConfig::ReadString(const QString& name, const QString& defaultValue)
{
    return ReadText(name, defaultValue);
}

QString TRegConfig::ReadText(const QString& name, const QString& defaultValue)
{
    // Absence is tested first: FindEntry also gives an empty object then, which must mean the
    // default, not a wrong kind.
    if (!ValueExists(name))
        return defaultValue;
    const QJsonObject entry = FindEntry(name);
    if (KindOf(entry) != kKindString || !entry.value(kValue).isString())
        FailDataType(name);
    return entry.value(kValue).toString();
}

void TRegConfig::WriteInteger(const QString& name, int value)
{
    PutEntry(name, Entry(kKindInt, value));
}

int TRegConfig::ReadInteger(const QString& name, int defaultValue)
{
    if (!ValueExists(name))
        return defaultValue;
    const QJsonObject entry = FindEntry(name);
    // A value that is not a number becomes NaN and fails the range test; 1.5 fails the
    // whole-number test, 3e9 the range.
    const double value = entry.value(kValue).toDouble(std::nan(""));
    const bool isInt32 = value >= std::numeric_limits<int>::min() && value <= std::numeric_limits<int>::max()
        && value == std::trunc(value);  // false for NaN
    if (KindOf(entry) != kKindInt || !isInt32)
        FailDataType(name);
    return static_cast<int>(value);
}

void TRegConfig::WriteBool(const QString& name, bool value) { WriteInteger(name, value ? 1 : 0); }

bool TRegConfig::ReadBool(const QString& name, bool defaultValue)
{
    if (!ValueExists(name))
        return defaultValue;
    // Goes through ReadInteger, so a value of another kind fails as it does there; the default
    // only covers absence.
    return ReadInteger(name, 0) != 0;
}

void TRegConfig::WriteDateTime(const QString& name, const QDateTime& value)
{
    if (!value.isValid())
        throw Exception::fmt("Invalid date and time for '%1'", name);
    // Stored with the string kind, so ReadString also returns the date-time as text.
    WriteString(name, DateTimeToText(value));
}

QDateTime TRegConfig::ReadDateTime(const QString& name, const QDateTime& defaultValue)
{
    if (!ValueExists(name))
        return defaultValue;
    return TextToDateTime(ReadText(name, QString()));
}

void TRegConfig::WriteFloat(const QString& name, double value)
{
    // The 8 bytes of the IEEE 754 double, little-endian as on the PC.
    char bytes[sizeof value];
    // The bytes are put in little-endian order whatever the host's order; the entry holds them as
    // base64 text.
    qToLittleEndian(value, bytes);
    const QByteArray raw(bytes, sizeof bytes);
    PutEntry(name, Entry(kKindBinary, QString::fromLatin1(raw.toBase64())));
}

double TRegConfig::ReadFloat(const QString& name, double defaultValue)
{
    // Unlike the other reads, a value of another kind returns the default; a binary entry that
    // does not decode to exactly 8 bytes still fails.
    const QJsonObject entry = FindEntry(name);
    if (!ValueExists(name) || KindOf(entry) != kKindBinary)
        return defaultValue;
    const auto decoded = QByteArray::fromBase64Encoding(entry.value(kValue).toString().toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() != int(sizeof(double)))
        FailDataType(name);
    return qFromLittleEndian<double>(decoded.decoded.constData());
}
