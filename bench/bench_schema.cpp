// One field-editor save of the Movie type in a program folder, as the Save
// button runs it (without the window):
//   bench_schema FOLDER [rename|retype]
// rename: Title becomes Name (every value carried across);
// retype: in addition Year becomes ShortText (every value converted).
// The process start to its end is what bench/schema_bench.sh times.
#include "fData.h"
#include "uSchemaEditor.h"

#include <QGuiApplication>
#include <cstdio>

namespace {
void changeField(TSchemaEditor& editor, const QString& field, const char* column, const QString& value)
{
    for (int t = 0; t < editor.Tabs().size(); ++t)
        for (int e = 0; e < editor.Tabs()[t].entries.size(); ++e)
            if (editor.Tabs()[t].entries[e].field == field) {
                editor.MakeCurrent({t, e});
                editor.SetValue(column, value);
                editor.StorePending();
                return;
            }
    throw Exception("No field " + field);
}
} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: bench_schema FOLDER [rename|retype]\n");
        return 2;
    }
    try {
        TDataModOptions options;
        options.programFolder = args[1];
        options.settingsFile = args[1] + "/settings.json";
        TDataMod data(options);
        data.OpenDatabase();
        TSchemaEditor editor(data);
        editor.LoadFields("Movie");
        changeField(editor, "Title", "s_field", "Name");
        if (args.value(2) == "retype")
            changeField(editor, "Year", "s_type", "ShortText");
        editor.SaveFields({});
    } catch (const Exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
