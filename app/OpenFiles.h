#pragma once
// The number of files the program may have open.

// Raises the soft limit on open files to the hard limit. Called first thing in main().
void RaiseOpenFileLimit();
