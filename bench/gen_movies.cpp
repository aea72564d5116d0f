// Makes a program folder holding a large Movie collection for the benchmarks:
//   gen_movies OUTDIR [COUNT=100000] [PICTURE_EVERY=10]
// OUTDIR/collection.mdb is made afresh from the template beside this program,
// the record table personal_movie is made by the data module as the program
// makes it (EnsureRecordTable), and COUNT records are written in one
// transaction; every PICTURE_EVERY-th record gets a JPEG cover of about 20 KB.
#include "fData.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <sqlite3.h>

#include <cstdio>
#include <unordered_set>

namespace {

// Title and studio words, and the lowercased words of description phrases, are all drawn from this
// list.
const QStringList Words = {"Night", "Return", "Shadow", "City", "Last", "Road", "Winter", "Star", "Lost", "River", "Silent",
                           "Iron", "Golden", "Dark", "Secret", "Storm", "Garden", "Empire", "Ghost", "Summer", "Paper", "Glass"};
const QStringList Formats = {"4K UHD", "Blu-ray", "DVD", "HD DVD", "VHS", "LaserDisc", "Digital"};
const QStringList Genres = {"Action", "Adventure", "Animation", "Comedy", "Crime", "Documentary", "Drama", "Fantasy", "Horror", "Musical", "Science Fiction", "Thriller", "Western"};
const QStringList Ratings = {"G", "PG", "PG-13", "R", "NC-17", "NR"};
const QStringList Names = {"Ana Ruiz", "Tom Becker", "Lena Voss", "Jon Park", "Mia Costa", "Raj Mehta", "Eva Lind", "Ken Ito", "Sara Holm", "Omar Diaz"};

// Draws one element uniformly; every list passed here is non-empty, as bounded(0) would leave no
// valid index.
QString pick(const QStringList& list, QRandomGenerator& rng) { return list[int(rng.bounded(list.size()))]; }

// Joins the given number of lowercased random words with single spaces; a count of zero gives an
// empty string.
QString phrase(QRandomGenerator& rng, int words)
{
    QStringList out;
    for (int i = 0; i < words; ++i)
        out << pick(Words, rng).toLower();
    return out.join(' ');
}

// A cover picture: a gradient with noise, which compresses to about 20 KB.
QByteArray makeCover(int seed)
{
    // Seeded by the cover number, so the same seed always paints the same picture.
    QRandomGenerator rng(seed);
    QImage image(240, 340, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient g(0, 0, 240, 340);
    g.setColorAt(0, QColor::fromHsv(int(rng.bounded(360)), 160, 200));
    g.setColorAt(1, QColor::fromHsv(int(rng.bounded(360)), 200, 90));
    p.fillRect(image.rect(), g);
    // Scatters 2500 randomly coloured points over the gradient.
    for (int i = 0; i < 2500; ++i) {
        p.setPen(QColor::fromHsv(int(rng.bounded(360)), 120, int(rng.bounded(256))));
        p.drawPoint(int(rng.bounded(240)), int(rng.bounded(340)));
    }
    p.setPen(Qt::white);
    p.setFont(QFont(QStringLiteral("Sans"), 20, QFont::Bold));
    p.drawText(image.rect().adjusted(10, 10, -10, -10), Qt::AlignBottom | Qt::TextWordWrap, QStringLiteral("Cover %1").arg(seed));
    // Painting is finished before the image is encoded.
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // JPEG at quality 80, written into the in-memory byte array.
    image.save(&buffer, "JPEG", 80);
    return bytes;
}

// Chooses a value by the column name compared in lower case; names not listed here get a null
// value.
QVariant valueFor(const QString& column, int i, QRandomGenerator& rng)
{
    const QString c = column.toLower();
    if (c == "rec_dirty")
        return false;
    // Two random words then the record index, e.g. "Night Star 42"; the index as the last word
    // keeps titles of different records distinct.
    if (c == "title")
        return QStringLiteral("%1 %2 %3").arg(pick(Words, rng), pick(Words, rng)).arg(i);
    if (c == "year")
        return 1920 + int(rng.bounded(105));
    if (c == "format")
        return pick(Formats, rng);
    if (c == "genre")
        return pick(Genres, rng);
    if (c == "mpaarating")
        return pick(Ratings, rng);
    if (c == "director")
        return pick(Names, rng);
    if (c == "studio")
        return pick(Words, rng) + QStringLiteral(" Pictures");
    if (c == "cast")
        return QStringList({pick(Names, rng), pick(Names, rng), pick(Names, rng), pick(Names, rng)}).join(", ");
    // With r up to 899999998 the largest value is 100000000000 + 899999998000 + 999 =
    // 999999998999, so UPCs always have 12 digits.
    if (c == "upc")
        return QString::number(100000000000LL + qint64(rng.bounded(899999999)) * 1000 + i % 1000);
    if (c == "runtime")
        return 70 + int(rng.bounded(120));
    if (c == "discs")
        return 1 + int(rng.bounded(3));
    if (c == "owned" || c == "watched")
        return rng.bounded(2) == 1;
    // A day 0 to 8999 days after 1 January 2000, stored as a date-time at midnight.
    if (c == "purchasedate")
        return QDate(2000, 1, 1).addDays(rng.bounded(9000)).startOfDay();
    // 0.00 to 49.99 in steps of one cent.
    if (c == "purchaseprice" || c == "value")
        return double(rng.bounded(5000)) / 100.0;
    if (c == "description")
        return phrase(rng, 60);
    if (c == "myrating")
        return QString(int(1 + rng.bounded(5)), QLatin1Char('*'));
    if (c == "language")
        return QStringLiteral("English");
    if (c == "region")
        return QStringLiteral("2");
    return QVariant(); // left empty, as most users leave most fields
}

} // namespace

int main(int argc, char** argv)
{
    // Set before the application exists, so the painter works without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        std::fputs("usage: gen_movies OUTDIR [COUNT=100000] [PICTURE_EVERY=10]\n", stderr);
        return 2;
    }
    const QString outDir = QDir(args[1]).absolutePath();
    // toInt gives 0 for text that is not a number, and a count of 0 writes no records.
    const int count = args.size() > 2 ? args[2].toInt() : 100000;
    const int pictureEvery = args.size() > 3 ? args[3].toInt() : 10;
    QDir().mkpath(outDir);
    // The data module copies the template only when no database exists, so removing it first makes
    // the file afresh.
    QFile::remove(outDir + "/collection.mdb");

    QElapsedTimer timer;
    timer.start();
    try {
        TDataModOptions options;
        options.programFolder = outDir;
        options.templatePath = QCoreApplication::applicationDirPath() + "/empty.mdb";
        options.settingsFile = outDir + "/settings.json";
        TDataMod data(options);
        data.OpenDatabase();
        data.EnsureRecordTable("Movie");
        const QVector<TDbColumn> columns = data.Conn.Columns("personal_Movie");

        // Names and placeholders follow the table's column order, which makes k + 1 the parameter
        // index for column k.
        QStringList names, marks;
        for (const TDbColumn& c : columns) {
            names << QuoteIdentifier(c.name);
            marks << "?";
        }
        // Sixteen covers are painted once and then shared among the records.
        QVector<QByteArray> covers;
        for (int i = 0; i < 16; ++i)
            covers << makeCover(i);

        // A fixed seed gives the same ids and values on every run with the same arguments.
        QRandomGenerator rng(20081);
        std::unordered_set<int> ids;
        TDbTransaction transaction(data.Conn);
        TDbStatement insert(data.Conn, QStringLiteral("INSERT INTO personal_movie (%1) VALUES (%2)").arg(names.join(", "), marks.join(", ")));
        qint64 pictureBytes = 0;
        for (int i = 0; i < count; ++i) {
            int id;
            // Redraws until the id is new; ids lie in 0 to 2147483646.
            do
                id = int(rng.bounded(2147483647));
            while (!ids.insert(id).second);
            for (int k = 0; k < columns.size(); ++k) {
                const QString name = columns[k].name;
                QVariant value;
                if (name == "rec_id")
                    value = id;
                else if (name.compare("Cover", Qt::CaseInsensitive) == 0)
                    value = pictureEvery > 0 && i % pictureEvery == 0 ? QVariant(covers[i / pictureEvery % covers.size()]) : QVariant();
                else
                    value = valueFor(name, i, rng);
                // Only the cover values are byte arrays, so this sums the picture bytes for the
                // report.
                if (value.typeId() == QMetaType::QByteArray)
                    pictureBytes += value.toByteArray().size();
                insert.Bind(k + 1, value, columns[k].type.kind);
            }
            // The prepared statement is stepped, then reset for the next row's bindings.
            insert.Step();
            insert.Reset();
        }
        transaction.Commit();
        // Keeps the module's record count equal to the number of rows written.
        data.Conn.Execute(QStringLiteral("UPDATE [module] SET m_count = %1 WHERE m_id = \"Movie\" ").arg(count));
        std::printf("%d movies (%lld KB of pictures, average cover %lld bytes) written to %s in %.1f s\n", count,
                    pictureBytes / 1024, pictureEvery > 0 ? pictureBytes / std::max(1, count / pictureEvery) : 0LL,
                    qPrintable(outDir + "/collection.mdb"), timer.elapsed() / 1000.0);
    } catch (const Exception& e) {
        std::fprintf(stderr, "gen_movies: %s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}
