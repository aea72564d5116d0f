#pragma once
// The program's hint handler: every tooltip ("hint") of every widget is shown
// at most MaxHintWidth pixels wide, wrapped at blanks, and stays visible for
// 2500 ms plus 15 ms per character of its text.
#include <QString>

class QFontMetrics;
class QObject;

constexpr int MaxHintWidth = 350;

// Breaks text into lines no wider than width pixels, at blanks where it can;
// a single word wider than width is broken inside. Line breaks in text stay.
QString WrapHintText(const QString& text, const QFontMetrics& metrics, int width = MaxHintWidth);

// 2500 ms + 15 ms per character.
int HintDisplayTime(const QString& text);

// Installs the handler on the application (once; later calls do nothing).
// The handler is owned by the application.
void InstallHintHandler();
