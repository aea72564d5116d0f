// Fuzz target: the readers of catalogue answers. Whatever bytes a catalogue
// sends, reading them either yields matches or raises Exception; it never
// crashes, hangs or reaches the network (pictures are only named, not fetched).
#include "uError.h"
#include "uWebSearch.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray body(reinterpret_cast<const char*>(data), int(size));
    try {
        const QDomDocument answer = TAmazonSearch::ParseAnswer(body);
        TAmazonSearch::AnswerError(answer);
        const QDomElement items = answer.documentElement().firstChildElement(QStringLiteral("Items"));
        for (QDomElement item = items.firstChildElement(QStringLiteral("Item")); !item.isNull();
             item = item.nextSiblingElement(QStringLiteral("Item"))) {
            for (const char* module : {"Book", "Movie", "Game"}) {
                QString imageUrl;
                TAmazonSearch::ReadItem(item, QLatin1String(module), &imageUrl);
            }
        }
    } catch (const Exception&) {
        // A refused answer is an expected outcome.
    }
    try {
        TOpenLibrarySearch openLibrary;
        QStringList covers;
        openLibrary.ReadAnswer(body, &covers);
    } catch (const Exception&) {
    }
    return 0;
}
