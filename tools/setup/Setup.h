#pragma once
// The setup tool: the console dialogue that writes the display and serial
// settings into parlomex.ini in the current directory.

class IniFile;

// 0 when parlomex.ini was written; 255 when it could not be read or written,
// or when reading it reported errors (rewriting it would lose what was dropped).
int setupMain();

// The serial port, interrupt line and port address questions.
void configureComms(IniFile& ini);
