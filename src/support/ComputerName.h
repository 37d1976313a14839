// The computer's name, as other machines on the network know it.
//
// MyComputerName is empty until InitComputerName() is called: the program
// calls it once at start-up, before any other thread runs, and calls
// ClearComputerName() at shutdown. Between the two it is only read, so any
// thread may read it.
#pragma once
#include <QString>

// The host name without its domain, at most 15 characters (the length of a
// NetBIOS name).
extern QString MyComputerName;

// Reads the host name into MyComputerName.
void InitComputerName();

// Empties MyComputerName.
void ClearComputerName();
