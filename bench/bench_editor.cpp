// Times the record editor on a large collection: building it, moving from
// record to record, and typing into a field. Usage:
//   bench_editor TEMPLATE [RECORDS (default 100000)]
// Copies the template into a scratch folder, fills personal_Movie with RECORDS
// records (every 20th with a picture), opens them as the collection view does
// and shows the editor (run with QT_QPA_PLATFORM=offscreen without a display).
// Prints open_ms=, build_ms=, move_ms_mean=, move_ms_max=, key_ms_mean= and
// key_ms_max=; a move or a keystroke includes repainting the editor.
#include "fData.h"
#include "uRecordEditor.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <sqlite3.h>

#include <algorithm>
#include <numeric>
#include <cstdio>

namespace {

// Draws a 300 by 420 image and encodes it as JPEG at quality 85. fillMovies calls it once and
// binds the same bytes to every record that gets a picture.
QByteArray samplePicture()
{
    // Red, green and blue follow x, y and x*y, each taken modulo 256, so the picture changes
    // across both axes.
    QImage image(300, 420, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(x % 256, y % 256, (x * y) % 256));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 85);
    return bytes;
}

// Inserts `records` rows into personal_Movie with rec_id 0 to records-1 and rec_dirty 1. It
// prepares one statement and rebinds it for each row.
void fillMovies(TDbConnection& conn, int records)
{
    const QByteArray picture = samplePicture();
    sqlite3* db = conn.Handle();
    // All inserts run in a single transaction, from this BEGIN to the COMMIT after the loop.
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO personal_Movie (rec_id, rec_dirty, Title, Year, Format, Genre, Director, Studio, Description, Cover) "
                       "VALUES (?, 1, ?, ?, 'DVD', 'Drama', ?, 'Studio', ?, ?)",
                       -1, &st, nullptr);
    // The text "A long description of the film. " is 32 bytes, so 20 copies make 640 bytes. Every
    // row gets the same text, and it is bound SQLITE_STATIC because the array outlives every step.
    const QByteArray description = QByteArray("A long description of the film. ").repeated(20);
    for (int i = 0; i < records; ++i) {
        const QByteArray title = "Movie number " + QByteArray::number(i);
        // Director names repeat every 977 records: record 1000 gets "Director 23".
        const QByteArray director = "Director " + QByteArray::number(i % 977);
        sqlite3_bind_int(st, 1, i);
        sqlite3_bind_text(st, 2, title.constData(), title.size(), SQLITE_TRANSIENT);
        // Years cycle through 1950 to 2019: record 75 gets 1955.
        sqlite3_bind_int(st, 3, 1950 + i % 70);
        sqlite3_bind_text(st, 4, director.constData(), director.size(), SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 5, description.constData(), description.size(), SQLITE_STATIC);
        // Records 0, 20, 40 and so on get the picture, so 100000 records give 5000 pictures. The
        // others bind NULL explicitly because sqlite3_reset keeps the previous row's bindings.
        if (i % 20 == 0)
            sqlite3_bind_blob(st, 6, picture.constData(), picture.size(), SQLITE_STATIC);
        else
            sqlite3_bind_null(st, 6);
        sqlite3_step(st);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
}

// Per-sample times in milliseconds. Both mean and max return 0 when no sample was taken.
struct Timings {
    QVector<double> ms;
    double mean() const { return ms.isEmpty() ? 0 : std::accumulate(ms.begin(), ms.end(), 0.0) / ms.size(); }
    double max() const { return ms.isEmpty() ? 0 : *std::max_element(ms.begin(), ms.end()); }
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_editor TEMPLATE [RECORDS]\n");
        return 2;
    }
    // A count that atoi cannot read gives 0 and is raised to 1. The floor also keeps
    // random.bounded(records) valid.
    const int records = argc > 2 ? std::max(1, atoi(argv[2])) : 100000;
    QTemporaryDir folder;
    TDataModOptions options;
    options.programFolder = folder.path();
    options.templatePath = QString::fromLocal8Bit(argv[1]);
    options.settingsFile = folder.filePath("settings.json");
    try {
        TDataMod dataMod(options);
        dataMod.OpenDatabase();
        dataMod.EnsureRecordTable("Movie");
        fillMovies(dataMod.Conn, records);

        QElapsedTimer timer;
        timer.start();
        // open_ms covers only the recordset's Open of the whole table. The editor is built
        // afterwards.
        TDbRecordset data(dataMod.Conn);
        data.Open("SELECT * FROM [personal_Movie]");
        const double openMs = timer.nsecsElapsed() / 1e6;

        timer.restart();
        // build_ms spans BuildEditor, SetDataSet, show and one round of event processing.
        TRecordEditor editor;
        editor.BuildEditor(dataMod.Conn, "Movie");
        editor.SetDataSet(&data);
        editor.resize(editor.sizeHint().width(), 700);
        editor.show();
        app.processEvents();
        const double buildMs = timer.nsecsElapsed() / 1e6;

        Timings moves;
        // The fixed seed 42 makes every run visit the same 2000 records.
        QRandomGenerator random(42);
        for (int i = 0; i < 2000; ++i) {
            timer.restart();
            data.SetRecNo(random.bounded(records));
            // repaint paints synchronously, so each move's time includes drawing the editor.
            editor.repaint();
            app.processEvents();
            moves.ms << timer.nsecsElapsed() / 1e6;
        }

        Timings keys;
        // The Title editor is used as a QLineEdit for the keystrokes below.
        auto* title = qobject_cast<QLineEdit*>(editor.EditorFor("Title"));
        editor.activateWindow();
        title->setFocus();
        // Moves the cursor to the end without selecting, so the typed letters are appended.
        title->end(false);
        for (int i = 0; i < 300; ++i) {
            timer.restart();
            // Letters cycle from a to z with the matching Qt key: i = 27 sends 'b' as Qt::Key_B.
            const QChar c = QChar('a' + i % 26);
            QKeyEvent press(QEvent::KeyPress, Qt::Key_A + i % 26, Qt::NoModifier, c);
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_A + i % 26, Qt::NoModifier, c);
            QApplication::sendEvent(title, &press);
            QApplication::sendEvent(title, &release);
            editor.repaint();
            app.processEvents();
            keys.ms << timer.nsecsElapsed() / 1e6;
            // Clearing happens after the sample is recorded, so it is not timed. It keeps the
            // title at most 91 characters long.
            if (title->text().size() > 90) {
                title->clear();
            }
        }
        data.Cancel();

        std::printf("records=%d\nopen_ms=%.1f\nbuild_ms=%.1f\nmove_ms_mean=%.2f\nmove_ms_max=%.2f\nkey_ms_mean=%.2f\nkey_ms_max=%.2f\n",
                    records, openMs, buildMs, moves.mean(), moves.max(), keys.mean(), keys.max());
    } catch (const Exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
