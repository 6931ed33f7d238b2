#include "task.h"

#include "compare.h"

namespace check::task {

char partOfLine(std::size_t line)
{
    return line >= 1 && line <= partCount ? parts[line - 1] : '\0';
}

Split split(const std::string &output)
{
    const std::string text = unixLineEnds(output);
    Split s;
    std::size_t pos = 0;
    for (std::size_t k = 0; k < partCount; ++k) {
        std::size_t end = text.find('\n', pos);
        end = end == std::string::npos ? text.size() : end + 1;
        s.lines.push_back(text.substr(pos, end - pos));
        pos = end;
    }
    s.rest = text.substr(pos);
    return s;
}

} // namespace check::task
