// The record editor's layout arithmetic, captions made from field names, and
// the choice of editor control by field type.
#include "uLayout.h"

#include <QtTest>

namespace {

// A control to register: role, height, the container it sits in (0 or 1),
// and for a caption the index of its editor.
struct Piece {
    // Which kind of control the entry is; in the expected rects, headings span label and control
    // width from x 5, editors sit at x 75, and captions sit 65 left of and 3 below their editor.
    TLayoutRole role;
    int height;
    // An index into Container rather than a pointer, so data rows stay plain values; arrange turns
    // it into &Container[container] when it adds the piece.
    int container;
    // For a caption, the position of its editor in the order pieces are added; editors and
    // headings carry -1.
    int editor;
};
using Pieces = QVector<Piece>;
using Rects = QVector<QRect>;

// Only the addresses matter here: Add, Arrange and Extent are given &Container[0] or
// &Container[1], and the zero contents are never read in this file.
const int Container[2] = {0, 0}; // two distinct addresses serve as containers

Piece editor(int height, int container = 0) { return {TLayoutRole::Editor, height, container, -1}; }
Piece heading(int height, int container = 0) { return {TLayoutRole::Heading, height, container, -1}; }
// Captions default to height 13, the height of every expected caption rect.
Piece caption(int editorIndex, int height = 13, int container = 0) { return {TLayoutRole::Caption, height, container, editorIndex}; }

} // namespace

// Registering these types lets QTest::addColumn and QFETCH carry the piece and rect vectors and
// the enum as row values.
Q_DECLARE_METATYPE(Pieces)
Q_DECLARE_METATYPE(Rects)
Q_DECLARE_METATYPE(TEditorKind)

class TestLayout : public QObject {
    Q_OBJECT

private slots:
    void creationValues();
    // QtTest runs arrange once for each row added here and fetches each column by its name.
    void arrange_data();
    void arrange();
    void arrangeLeavesOtherContainersInPlace();
    void extent();

    void captionFromFieldName_data();
    void captionFromFieldName();
    void fieldCaption_data();
    void fieldCaption();
    void fieldTabName();

    void editorKind_data();
    void editorKind();
    void pickListItems_data();
    void pickListItems();
};

void TestLayout::creationValues()
{
    // With these defaults one column is LabelWidth + ControlWidth + ColumnGap = 60 + 160 + 30 =
    // 250 wide, which is the step between column starts in the arrange rows (75 to 325).
    const TLayoutController layout;
    QCOMPARE(layout.RowGap, 6);
    QCOMPARE(layout.ColumnGap, 30);
    QCOMPARE(layout.Top, 0);
    QCOMPARE(layout.Bottom, 0);
    QCOMPARE(layout.LabelWidth, 60);
    QCOMPARE(layout.ControlWidth, 160);
    QCOMPARE(layout.Count(), 0);
}

void TestLayout::arrange_data()
{
    QTest::addColumn<int>("top");
    QTest::addColumn<int>("bottom");
    QTest::addColumn<Pieces>("pieces");
    QTest::addColumn<Rects>("expected");

    // At the right: one column; captions at 10, headings at 5, controls at 75.
    QTest::newRow("right panel, one column")
        << 5 << 0
        << Pieces{heading(13), editor(21), caption(1), editor(150), caption(3), heading(13), editor(17), caption(6)}
        << Rects{QRect(5, 5, 220, 13), QRect(75, 24, 160, 21), QRect(10, 27, 60, 13), QRect(75, 51, 160, 150),
                 QRect(10, 54, 60, 13), QRect(5, 207, 220, 13), QRect(75, 226, 160, 17), QRect(10, 229, 60, 13)};

    // Bottom panel on a page 200 high: Top 10, Bottom 190, step 27; the seventh
    // control would end at 199 and starts the second column 250 to the right.
    Pieces seven;
    // The i-th editor is added at index 2*i and its caption at 2*i+1, naming it; the caption lands
    // at 75 - 65 = 10 and 3 below the editor's top.
    Rects sevenPlaced;
    for (int i = 0; i < 7; ++i) {
        seven << editor(21) << caption(2 * i);
        // Rows advance by height 21 plus RowGap 6 = 27, so tops run 10, 37, 64, 91, 118, 145; the
        // seventh at 172 would end at 172 + 27 = 199, past Bottom 190, so it starts a column at 75
        // + 250 = 325, back at Top.
        const QRect control = i < 6 ? QRect(75, 10 + 27 * i, 160, 21) : QRect(325, 10, 160, 21);
        sevenPlaced << control << QRect(control.left() - 65, control.top() + 3, 60, 13);
    }
    QTest::newRow("200-pixel page: new column after the sixth control") << 10 << 190 << seven << sevenPlaced;

    // With Top 10 and Bottom 64, the second control's step ends at 37 + 21 + 6 = 64 exactly, so it
    // stays; the third would end at 91 and moves to 325.
    QTest::newRow("a step ending exactly at Bottom stays")
        << 10 << 64 << Pieces{editor(21), editor(21), editor(21)}
        << Rects{QRect(75, 10, 160, 21), QRect(75, 37, 160, 21), QRect(325, 10, 160, 21)};

    // With Bottom 50, the heading at 37 would end at 37 + 13 + 6 = 56, so it opens the second
    // column at 5 + 250 = 255; the editor after it, at 10 + 19 = 29, would also end at 56 and
    // opens the third column at 75 + 500 = 575.
    QTest::newRow("a heading moves to the next column like a control")
        << 10 << 50 << Pieces{editor(21), heading(13), editor(21)}
        << Rects{QRect(75, 10, 160, 21), QRect(255, 10, 220, 13), QRect(575, 10, 160, 21)};

    // The zero-height heading stays 0 high but advances the next top by 20 + 6, which gives 26.
    QTest::newRow("zero height: a step 20 larger")
        << 0 << 0 << Pieces{heading(0), editor(21)}
        << Rects{QRect(5, 0, 220, 0), QRect(75, 26, 160, 21)};

    // Each 150-high control is first in its column and is placed even though 10 + 150 passes
    // Bottom 100; the 21-high control after it would start at 166, past Bottom, so it moves on,
    // and every control gets a column.
    QTest::newRow("taller than the space: a column of its own, past Bottom")
        << 10 << 100 << Pieces{editor(150), editor(21), editor(150), editor(21)}
        << Rects{QRect(75, 10, 160, 150), QRect(325, 10, 160, 21), QRect(575, 10, 160, 150), QRect(825, 10, 160, 21)};

    // Bottom -1, like Bottom 0 in the first row, keeps everything in one column: the tops are 10,
    // 10 + 156 = 166 and 166 + 156 = 322.
    QTest::newRow("no Bottom: everything in one column")
        << 10 << -1 << Pieces{editor(150), editor(150), editor(150)}
        << Rects{QRect(75, 10, 160, 150), QRect(75, 166, 160, 150), QRect(75, 322, 160, 150)};

    // The container-1 editor keeps its added rect 0,0,0,21, yet its caption is still placed beside
    // it at 0 - 65, 0 + 3; the next container-0 editor follows at 5 + 21 + 6 = 32, as if the
    // passed editor were absent.
    QTest::newRow("controls of another container are passed over")
        << 5 << 0 << Pieces{editor(21), editor(21, 1), caption(1, 13, 1), editor(21)}
        << Rects{QRect(75, 5, 160, 21), QRect(0, 0, 0, 21), QRect(-65, 3, 60, 13), QRect(75, 32, 160, 21)};
}

void TestLayout::arrange()
{
    QFETCH(int, top);
    QFETCH(int, bottom);
    QFETCH(Pieces, pieces);
    QFETCH(Rects, expected);

    TLayoutController layout;
    layout.Top = top;
    layout.Bottom = bottom;
    // Items are indexed in the order they are added, and both the caption editor indices and the
    // expected rects refer to that order.
    for (const Piece& s : pieces)
        layout.Add({s.role, &Container[s.container], s.editor, QRect(0, 0, 0, s.height)});
    // Only container 0 is arranged; the rects of other containers show what Arrange does to items
    // outside it.
    layout.Arrange(&Container[0]);

    QCOMPARE(layout.Count(), expected.size());
    for (int i = 0; i < expected.size(); ++i) {
        // QCOMPARE stops at the first mismatch, so this warning is printed first to report which
        // piece went wrong.
        if (layout.Item(i).geometry != expected[i])
            qWarning() << "item" << i << "placed at" << layout.Item(i).geometry << "expected" << expected[i];
        QCOMPARE(layout.Item(i).geometry, expected[i]);
    }
}

void TestLayout::arrangeLeavesOtherContainersInPlace()
{
    // Arranging the second page places its controls with the same rules and
    // leaves the first page's controls where they are.
    TLayoutController layout;
    layout.Top = 5;
    layout.Add({TLayoutRole::Editor, &Container[0], -1, QRect(0, 0, 0, 21)});
    layout.Add({TLayoutRole::Caption, &Container[0], 0, QRect(0, 0, 0, 13)});
    layout.Add({TLayoutRole::Editor, &Container[1], -1, QRect(0, 0, 0, 21)});
    layout.Add({TLayoutRole::Caption, &Container[1], 2, QRect(0, 0, 0, 13)});
    layout.Arrange(&Container[0]);
    // Item returns a writable reference, so this moves item 0 directly, without Arrange.
    layout.Item(0).geometry.moveTo(100, 100); // where a first page could have been put
    layout.Arrange(&Container[1]);
    QCOMPARE(layout.Item(2).geometry, QRect(75, 5, 160, 21));
    // The caption follows its editor: 75 - 65 = 10 and 5 + 3 = 8.
    QCOMPARE(layout.Item(3).geometry, QRect(10, 8, 60, 13));
    QCOMPARE(layout.Item(0).geometry.topLeft(), QPoint(100, 100));
    // Captions follow their editors wherever those are.
    QCOMPARE(layout.Item(1).geometry, QRect(35, 103, 60, 13));

    // Clear empties the controller, and Count goes back to its creation value of 0.
    layout.Clear();
    QCOMPARE(layout.Count(), 0);
}

void TestLayout::extent()
{
    TLayoutController layout;
    layout.Top = 10;
    layout.Bottom = 70;
    for (int i = 0; i < 3; ++i)
        layout.Add({TLayoutRole::Editor, &Container[0], -1, QRect(0, 0, 0, 21)});
    // A 500-high item in container 1 that no Arrange in this test touches.
    layout.Add({TLayoutRole::Editor, &Container[1], -1, QRect(0, 0, 0, 500)});
    // The third editor would start at 37 + 27 = 64 and end at 91, past Bottom 70, so it starts the
    // second column at 325, 10; Extent measures from the origin to the farthest right and bottom
    // edges.
    layout.Arrange(&Container[0]);
    // Two columns: 75..235 and 325..485; rows 10..31 and 37..58.
    QCOMPARE(layout.Extent(&Container[0]), QSize(485, 58));
    QCOMPARE(layout.Extent(&Container[1]), QSize(0, 500)); // not arranged yet
}

void TestLayout::captionFromFieldName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    // A blank goes before a capital that follows a lower-case letter; runs of capitals and a
    // capital after a digit get none, and each underscore becomes a blank, even a leading one.
    QTest::newRow("words") << "FirstReleaseDate" << "First Release Date";
    QTest::newRow("underscore") << "Release_date" << "Release date";
    QTest::newRow("capitals stay together") << "ESRBRating" << "ESRBRating";
    QTest::newRow("capital after capitals") << "UPCCode" << "UPCCode";
    QTest::newRow("lower-case start") << "iPod" << "i Pod";
    QTest::newRow("digit then capital") << "Disc2Title" << "Disc2Title";
    QTest::newRow("underscore then capital") << "Audio_Format" << "Audio Format";
    QTest::newRow("leading underscore") << "_Format" << " Format";
    QTest::newRow("first letter never gets a blank") << "Title" << "Title";
    // Letter case is judged beyond ASCII, so the Ä after e gets a blank.
    QTest::newRow("letters beyond ASCII") << QString::fromUtf8("größeÄnderung") << QString::fromUtf8("größe Änderung");
    QTest::newRow("empty") << "" << "";
    QTest::newRow("one letter") << "X" << "X";
}

void TestLayout::captionFromFieldName()
{
    QFETCH(QString, name);
    QFETCH(QString, caption);
    QCOMPARE(CaptionFromFieldName(name), caption);
}

void TestLayout::fieldCaption_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("group");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("expected");
    // A non-empty caption is returned as it stands, ampersand included.
    QTest::newRow("s_caption wins") << "AudioFormat" << "Audio" << "Sound &Format" << "Sound &Format";
    // With no caption, the first case-insensitive match of the group is cut from the field name
    // and the rest becomes a caption: AudioFormat minus Audio gives Format.
    QTest::newRow("heading taken out") << "AudioFormat" << "Audio" << "" << "Format";
    QTest::newRow("heading taken out ignoring case") << "AUDIOFormat" << "Audio" << "" << "Format";
    QTest::newRow("only the first occurrence") << "AudioAudioMix" << "Audio" << "" << "Audio Mix";
    QTest::newRow("heading in the middle") << "MainAudioTrack" << "Audio" << "" << "Main Track";
    QTest::newRow("no heading") << "AudioFormat" << "" << "" << "Audio Format";
    QTest::newRow("heading not in the name") << "Director" << "Crew" << "" << "Director";
    // Cutting Audio from Audio_Format leaves _Format, and the result has no leading blank, unlike
    // CaptionFromFieldName applied to _Format.
    QTest::newRow("underscore left by the heading") << "Audio_Format" << "Audio" << "" << "Format";
    QTest::newRow("name is the heading: whole name") << "Rating" << "Rating" << "" << "Rating";
    // When the group is the whole name, or all of it but an underscore, the caption comes from the
    // whole name: Rating_ gives Rating with a trailing blank.
    QTest::newRow("name is the heading and a blank: whole name") << "Rating_" << "Rating" << "" << "Rating ";
}

void TestLayout::fieldCaption()
{
    QFETCH(QString, field);
    QFETCH(QString, group);
    QFETCH(QString, caption);
    QFETCH(QString, expected);
    QCOMPARE(FieldCaption(field, group, caption), expected);
}

void TestLayout::fieldTabName()
{
    // Null and empty names both give General; any other name, lower case included, is returned
    // unchanged.
    QCOMPARE(FieldTabName(QString()), QStringLiteral("General"));
    QCOMPARE(FieldTabName(""), QStringLiteral("General"));
    QCOMPARE(FieldTabName("Details"), QStringLiteral("Details"));
    QCOMPARE(FieldTabName("general"), QStringLiteral("general"));
}

void TestLayout::editorKind_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("values");
    QTest::addColumn<TEditorKind>("kind");
    // The type is matched regardless of case; values turn ShortText, Number and an empty type into
    // a pick list, but Number$ stays Currency and DateTime stays Date, and unknown words such as
    // Memo fall back to Text.
    QTest::newRow("ShortText") << "ShortText" << "" << TEditorKind::Text;
    QTest::newRow("ShortText with values") << "ShortText" << "Red\nBlue" << TEditorKind::PickList;
    QTest::newRow("Number") << "Number" << "" << TEditorKind::Text;
    QTest::newRow("Number with values") << "Number" << "1\n2" << TEditorKind::PickList;
    QTest::newRow("NumberF") << "NumberF" << "" << TEditorKind::Text;
    QTest::newRow("Number$") << "Number$" << "" << TEditorKind::Currency;
    QTest::newRow("Number$ with values stays currency") << "Number$" << "1" << TEditorKind::Currency;
    QTest::newRow("LongText") << "LongText" << "" << TEditorKind::Memo;
    QTest::newRow("DateTime") << "DateTime" << "" << TEditorKind::Date;
    QTest::newRow("DATETIME in capitals") << "DATETIME" << "" << TEditorKind::Date;
    QTest::newRow("datetime with values") << "datetime" << "x" << TEditorKind::Date;
    QTest::newRow("Bool") << "bool" << "" << TEditorKind::Check;
    QTest::newRow("Image") << "IMAGE" << "" << TEditorKind::Picture;
    QTest::newRow("empty type") << "" << "" << TEditorKind::Text;
    QTest::newRow("empty type with values") << "" << "a" << TEditorKind::PickList;
    QTest::newRow("unknown word") << "Memo" << "" << TEditorKind::Text;
}

void TestLayout::editorKind()
{
    QFETCH(QString, type);
    QFETCH(QString, values);
    QFETCH(TEditorKind, kind);
    QCOMPARE(EditorKindForType(type, values), kind);
}

void TestLayout::pickListItems_data()
{
    QTest::addColumn<QString>("values");
    QTest::addColumn<QStringList>("items");
    // Lines split at LF with CR dropped and empty lines left out; the rest are sorted ignoring
    // case, with their surrounding blanks kept.
    QTest::newRow("sorted") << "Red\nBlue\nGreen" << QStringList{"Blue", "Green", "Red"};
    QTest::newRow("CR LF lines") << "Red\r\nBlue\r\nGreen\r\n" << QStringList{"Blue", "Green", "Red"};
    QTest::newRow("ignoring case") << "cherry\nBanana\napple" << QStringList{"apple", "Banana", "cherry"};
    QTest::newRow("empty lines left out") << "\nB\n\nA\n" << QStringList{"A", "B"};
    QTest::newRow("blanks kept") << " B\nA " << QStringList{" B", "A "};
    QTest::newRow("nothing") << "" << QStringList{};
}

void TestLayout::pickListItems()
{
    QFETCH(QString, values);
    QFETCH(QStringList, items);
    QCOMPARE(PickListItems(values), items);
}

QTEST_GUILESS_MAIN(TestLayout)
#include "tst_uLayout.moc"
