/*
 * Turns raw bytes into forms fit to display or embed, and splits delimited text into rows of
 * cells. UTF-8 decoding is the base: utf8At judges one sequence, shown and lineShown use its
 * answer to copy or escape, shownLines applies shown to each line, and markup escapes that result
 * for XML. For reading, tableRows picks a separator, hands over to csvRows and trims the cells it
 * gets back. Nothing is kept between calls.
 */
#include "text.h"

#include <cstdio>
#include <vector>

namespace check {

namespace {

const char *const blankMark = "\xc2\xb7";             // middle dot
const char *const tabMark = "\xe2\x86\x92";           // rightwards arrow
const char *const lineEndMark = "\xe2\x86\xb5";       // downwards arrow with corner leftwards
const char *const noLineEndMark = "[nincs sortörés]"; // "no line break"

std::string hex(unsigned c)
{
    char text[16];
    std::snprintf(text, sizeof text, "\\x%02X", c);
    return text;
}

// C1 controls, line and paragraph separators, bidirectional marks, the byte
// order mark and the non-characters, which XML 1.0 cannot hold either.
bool hidden(unsigned code)
{
    return (code >= 0x80 && code <= 0x9F) || code == 0x061C || code == 0x200E || code == 0x200F ||
           code == 0x2028 || code == 0x2029 || (code >= 0x202A && code <= 0x202E) ||
           (code >= 0x2066 && code <= 0x2069) || code == 0xFEFF ||
           (code >= 0xFDD0 && code <= 0xFDEF) || (code & 0xFFFE) == 0xFFFE;
}

} // namespace

// Leaves out noLineEndMark, whose text already says what it means.
std::string blankLegend()
{
    return std::string(blankMark) + " szóköz, " + tabMark + " tabulátor, " + lineEndMark +
           " sortörés";
}

std::string lineShown(const std::string &line, std::size_t length)
{
    std::string s;
    bool ended = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(line[i]);
        // Only a newline in last place counts as the line's end. An earlier one is shown as \x0A,
        // and a carriage return before the end as \x0D.
        if (c == '\n' && i + 1 == line.size()) {
            ended = true;
            break;
        }
        if (c == ' ')
            s += blankMark;
        else if (c == '\t')
            s += tabMark;
        else if (c < 0x20 || c == 0x7f)
            s += hex(c);
        else if (c < 0x80)
            s += static_cast<char>(c);
        else {
            unsigned code = 0;
            const std::size_t len = utf8At(line, i, code);
            s += len == 0 ? hex(c) : shown(line.substr(i, len));
            // A byte that starts no valid sequence is escaped alone and i stays on it, so the
            // following byte gets its own try. A valid sequence moves i to its last byte, and the
            // loop steps past it.
            i += len == 0 ? 0 : len - 1;
        }
    }
    // With length 5000 and 200 bytes kept, the note gives 5000 and replaces the end mark, because
    // the kept bytes cannot tell how the full line ended.
    if (length > line.size())
        return s + "… (" + std::to_string(length) + " bájtos sor)";
    return s + (ended ? lineEndMark : noLineEndMark);
}

// Needs i below s.size(). code has meaning only when the result is not 0: a refusal may leave it
// untouched or half built.
std::size_t utf8At(const std::string &s, std::size_t i, unsigned &code)
{
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned c = byte(i);
    // Continuation bytes and C0, C1 get 0. F5 and above land in the 3 branch and are turned away
    // by the next test, which also stops a sequence cut off by the end of s from being read past
    // it.
    std::size_t len = c >= 0xF0 && c < 0xF5 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 && c < 0xE0 ? 2 : 0;
    if (c >= 0xF5 || len == 0 || i + len > s.size())
        return 0;
    // The mask strips the length bits from the lead byte. For E2 86 B5, 0x7F >> 3 is 0x0F, so code
    // starts at 2, becomes 0x86 and ends as 0x21B5.
    code = c & (0x7F >> len);
    for (std::size_t k = 1; k < len; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (byte(i + k) & 0x3F);
    }
    // An overlong form, a surrogate or past U+10FFFF is no character.
    const unsigned least[] = {0, 0, 0x80, 0x800, 0x10000};
    // least is indexed by length: E0 80 80 decodes to 0, below the 0x800 a three-byte form must
    // reach, so it is refused.
    if (code < least[len] || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF)
        return 0;
    return len;
}

std::string shown(const std::string &text)
{
    std::string s;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '\t' || (c >= 0x20 && c < 0x7f)) {
            s += static_cast<char>(c);
        } else if (c < 0x80) {
            s += hex(c);
        } else {
            unsigned code = 0;
            const std::size_t len = utf8At(text, i, code);
            if (len == 0) {
                s += hex(c);
            } else if (hidden(code)) {
                char esc[16];
                std::snprintf(esc, sizeof esc, "\\u%04X", code);
                s += esc;
                i += len - 1;
            } else {
                s += text.substr(i, len);
                i += len - 1;
            }
        }
    }
    return s;
}

std::string replaced(std::string text, const std::string &from, const std::string &to)
{
    // The search resumes after the inserted text, so replacing "a" with "aa" ends instead of
    // matching its own output. An empty from would match everywhere, so it leaves text unchanged.
    for (std::size_t at = text.find(from); !from.empty() && at != std::string::npos;
         at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

std::string markup(const std::string &text)
{
    std::string s;
    // One pass over single characters keeps the & of an inserted entity from being escaped again.
    // Bytes of multi-byte characters are 0x80 or above and match no case.
    for (char c : shownLines(text)) {
        switch (c) {
        case '&':
            s += "&amp;";
            break;
        case '<':
            s += "&lt;";
            break;
        case '>':
            s += "&gt;";
            break;
        case '"':
            s += "&quot;";
            break;
        case '\'':
            s += "&#39;";
            break;
        default:
            s += c;
        }
    }
    return s;
}

std::string shownLines(const std::string &text)
{
    std::string s;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        s += shown(text.substr(start, end - start)) + "\n";
    // The rest after the last newline, empty when text ends in one, so no line break is added.
    return s + shown(text.substr(start));
}

std::vector<std::vector<std::string>> csvRows(const std::string &text, std::size_t from,
                                              char separator)
{
    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> row;
    std::string field;
    bool quoted = false, any = false;
    for (std::size_t i = from; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            // A doubled quote is tested before a closing one: "a""b" yields a"b, while the reverse
            // order would end the field at its second quote.
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"')
                field += '"', ++i;
            else if (c == '"')
                quoted = false;
            else
                field += c;
            continue;
        }
        // Marks that the current row has begun, so a last row holding only "" still counts
        // although its field is empty.
        any = true;
        if (c == '"') {
            quoted = true;
        } else if (c == separator) {
            row.push_back(field);
            field.clear();
        } else if (c == '\n' || c == '\r') {
            // CR LF is taken as one row end; otherwise the LF would add a blank row.
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            row.push_back(field);
            rows.push_back(row);
            row.clear();
            field.clear();
            any = false;
        } else {
            field += c;
        }
    }
    // A last row without a line end is still kept, even inside an unclosed quote. Text that ends
    // in a line end adds no extra row.
    if (any || !field.empty() || !row.empty()) {
        row.push_back(field);
        rows.push_back(row);
    }
    return rows;
}

std::string trimmed(const std::string &s)
{
    const std::size_t a = s.find_first_not_of(" \t\r\n");
    if (a == std::string::npos)
        return "";
    // The second search cannot fail, since a already found a character to keep.
    return s.substr(a, s.find_last_not_of(" \t\r\n") - a + 1);
}

bool blankRow(const std::vector<std::string> &row)
{
    // csvRows gives an empty line one empty field, never zero fields. A line of "," has two and is
    // not blank.
    return row.size() == 1 && row[0].empty();
}

std::vector<std::vector<std::string>> tableRows(const std::string &text)
{
    const std::size_t from = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    const std::size_t end = text.find('\n');
    const std::string head = text.substr(from, end == std::string::npos ? end : end - from);
    // Semicolon wins only when the first line has no comma at all: "a;b" splits at the semicolon,
    // "a;b,c" at the comma.
    const char separator =
        head.find(';') != std::string::npos && head.find(',') == std::string::npos ? ';' : ',';
    std::vector<std::vector<std::string>> rows = csvRows(text, from, separator);
    for (std::vector<std::string> &row : rows)
        for (std::string &cell : row)
            cell = trimmed(cell);
    return rows;
}

std::string lowered(std::string s)
{
    // The cast matters because tolower is undefined for negative values, which bytes above 0x7F
    // become where char is signed.
    for (char &c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

} // namespace check
