#pragma once
// The program's log: each message is appended as one line to "/tmp/log" and
// printed on standard output.

#include <QString>

namespace tdlog {

// Where the log goes; tests point it elsewhere.
void setLogPath(const QString &path);
QString logPath();

// Appends the message and a line feed to the log file (never through a
// symbolic link, a hard link or another user's file; created with mode
// 0600) and prints it on standard output.
void write(const QString &message);

} // namespace tdlog
