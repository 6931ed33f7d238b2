// Text from outside made safe to show, write and read: escapes for what a
// terminal, XML or a spreadsheet would take as a command, and a line's
// blanks made visible. Every writer's text passes through here.
#ifndef FELADAT_CHECK_TEXT_H
#define FELADAT_CHECK_TEXT_H

#include <cstddef>
#include <string>
#include <vector>

namespace check {

// Text from outside (a file name, a compiler's message) with its control
// characters, C1 characters and bidirectional marks shown as escapes, so that
// none reaches the terminal as a command.
std::string shown(const std::string &text);
// Every `from` in text made `to`.
std::string replaced(std::string text, const std::string &from, const std::string &to);

// Text as XML and HTML take it, as text and never as markup: what a student
// named a folder or printed is data. Line breaks are kept; XML 1.0 has no
// way to hold most other control characters, so they are shown first.
std::string markup(const std::string &text);
// The length of the UTF-8 sequence at s[i] and its code point; 0 where the
// bytes there are not one.
std::size_t utf8At(const std::string &s, std::size_t i, unsigned &code);

// A line's bytes (length before any cut) with blanks, tabs and other
// control bytes made visible; marks at the end tell its line break, its lack,
// or a cut.
std::string lineShown(const std::string &line, std::size_t length);

// shown(), line by line: the line breaks are kept.
std::string shownLines(const std::string &text);

// What the marks of lineShown() stand for, in Hungarian.
std::string blankLegend();

// Without blanks, tabs and line ends at either end.
std::string trimmed(const std::string &s);
// ASCII letters in lower case; other bytes as they are.
std::string lowered(std::string s);

// A small table as a spreadsheet saves it: UTF-8 with or without a BOM,
// comma or (as a Hungarian one saves it) semicolon, as its first line
// shows; every cell trimmed. A row per line, so that a message can name
// the line; a blank one is a blankRow.
std::vector<std::vector<std::string>> tableRows(const std::string &text);
bool blankRow(const std::vector<std::string> &row);

// A CSV's rows from byte `from` on, RFC 4180 as Moodle and spreadsheets
// write it: fields quoted where they need it, a quote doubled inside one,
// line breaks inside quotes kept.
std::vector<std::vector<std::string>> csvRows(const std::string &text, std::size_t from,
                                              char separator);

} // namespace check

#endif
