#pragma once
// The wait at start-up while a backup or restore from the command line holds
// the database: a small window says so, and the program opens the database
// only once that work has finished and the window's claim is taken, so that
// it never shows a file about to be replaced.
class QWidget;
class TDataMod;

// Returns true at once when no other process holds dataMod's database claim;
// otherwise shows the waiting window (object name "ClaimWaitDlg") until the
// claim is free and returns true, or returns false when the user gives up
// with its Quit button. Then takes the claim (which cannot be made in a
// folder that cannot be written; the program then runs without it).
// pollMilliseconds: how often the claim is looked at.
bool WaitForDatabaseClaim(TDataMod& dataMod, QWidget* parent = nullptr, int pollMilliseconds = 250);
